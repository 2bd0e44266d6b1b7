#include "shell/reports.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/files.h"

namespace kemrit::shell {

bool reports_requested() {
  static const bool requested = [] {
    const char* value = std::getenv("KEMRIT_REPORT_READY");
    return value && std::string_view(value) == "1";
  }();
  return requested;
}

void report(std::string_view what, bool automation_view) {
  if (!reports_requested()) return;
  // The whole line in one write: the web processes write their warnings to
  // the same stream, and a line written in pieces can be split by them.
  const std::string line = "kemrit: " + std::string(what) + (automation_view ? " (automation)" : "") + "\n";
  (void)files::write_all(STDERR_FILENO, line);
}

void report_dialogs_and_menus() {
  if (!reports_requested()) return;
  // One hook for every toplevel: the web-view windows report themselves.
  auto hook = +[](GSignalInvocationHint*, guint, const GValue* params, gpointer mapped) -> gboolean {
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
    if (!GTK_IS_WINDOW(widget) || g_object_get_data(G_OBJECT(widget), "kemrit-web-view-window")) return TRUE;
    const char* state = mapped ? "mapped" : "unmapped";
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP) {
      if (GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(window)))) report(std::string("menu ") + state);
    } else {
      const char* title = gtk_window_get_title(window);
      report(std::string("dialog ") + state + ": " + (title ? title : ""));
    }
    return TRUE;  // stays installed
  };
  g_signal_add_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0, hook, GINT_TO_POINTER(1), nullptr);
  g_signal_add_emission_hook(g_signal_lookup("unmap-event", GTK_TYPE_WIDGET), 0, hook, nullptr, nullptr);
}

}  // namespace kemrit::shell
