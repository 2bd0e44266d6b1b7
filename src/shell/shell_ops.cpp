// What the command interface asks of the shell (main/shell.h): the main
// thread, the windows, the global shortcut and the drag of a file.
#include <gdk/gdkx.h>
#include <keybinder.h>

#include <cctype>
#include <iostream>
#include <string>

#include "shell/desktop.h"
#include "shell/reports.h"

namespace kemrit::shell {
namespace {

Error no_window(std::string_view label) { return fail("window not found: " + std::string(label)); }

// keybinder's accelerator for a shortcut ("<Alt>space"); empty for a key it
// cannot name.
std::string accelerator_of(const app::Shortcut& shortcut) {
  std::string accel;
  if (shortcut.super) accel += "<Super>";
  if (shortcut.alt) accel += "<Alt>";
  if (shortcut.shift) accel += "<Shift>";
  if (shortcut.code == "Space") {
    accel += "space";
  } else if (shortcut.code.size() == 4 && shortcut.code.starts_with("Key")) {
    accel += static_cast<char>(std::tolower(static_cast<unsigned char>(shortcut.code[3])));
  } else if (shortcut.code.size() == 6 && shortcut.code.starts_with("Digit")) {
    accel += shortcut.code[5];
  } else {
    return "";
  }
  return accel;
}

// Whether the X server's input focus is on `toplevel` or inside it. A key
// grab, the global shortcut's own included, takes the focus from the window
// while the keys are down (GTK then calls it inactive, just when the shortcut
// asks), but it does not move the server's input focus. Without an explicit
// focus (PointerRoot, no window manager) GTK's view is all there is.
bool has_input_focus(GtkWidget* toplevel) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  const bool active = gtk_window_is_active(GTK_WINDOW(toplevel)) != FALSE;
  if (!window || !GDK_IS_X11_WINDOW(window)) return active;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const Window own = GDK_WINDOW_XID(window);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return active;
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(gdk_display);  // the focus window may go meanwhile
  bool found = false;
  for (int depth = 0; depth < 64 && focus != None; ++depth) {
    if (focus == own) {
      found = true;
      break;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, focus, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root) break;
    focus = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return found;
}

}  // namespace

guint32 GtkDesktop::action_time(GtkWidget* toplevel) const {
  if (shortcut_time_ != GDK_CURRENT_TIME) return shortcut_time_;
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
  return GDK_CURRENT_TIME;
}

bool GtkDesktop::post_to_main_thread(std::function<void()> task) {
  if (!task) return false;
  run_on_main_thread(std::move(task));
  return true;
}

bool GtkDesktop::has_window(std::string_view label) { return windows_.find(label) != windows_.end(); }

Result<bool> GtkDesktop::window_is_visible(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  return gtk_widget_get_visible(it->second->window) != FALSE;
}

Result<bool> GtkDesktop::window_is_focused(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  return has_input_focus(it->second->window);
}

Result<void> GtkDesktop::window_hide(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  gtk_widget_hide(it->second->window);
  return {};
}

Result<void> GtkDesktop::window_show(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  GtkWidget* window = it->second->window;
  // The map carries the time of the action that asked for it, so a window
  // manager that prevents focus stealing lets the window have the focus.
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window) && !gtk_widget_get_visible(window)) {
    gdk_x11_window_set_user_time(gdk_window, action_time(window));
  }
  gtk_widget_show(window);
  return {};
}

Result<void> GtkDesktop::window_unminimize(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  gtk_window_deiconify(GTK_WINDOW(it->second->window));
  return {};
}

Result<void> GtkDesktop::window_set_focus(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  gtk_window_present_with_time(GTK_WINDOW(it->second->window), action_time(it->second->window));
  gtk_widget_grab_focus(GTK_WIDGET(it->second->view));
  return {};
}

Result<void> GtkDesktop::window_set_always_on_top(std::string_view label, bool on_top) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  gtk_window_set_keep_above(GTK_WINDOW(it->second->window), on_top ? TRUE : FALSE);
  return {};
}

Result<void> GtkDesktop::unregister_all_shortcuts() {
  for (const auto& [accel, shortcut] : bound_) keybinder_unbind_all(accel.c_str());
  bound_.clear();
  return {};
}

Result<void> GtkDesktop::register_shortcut(const app::Shortcut& shortcut) {
  std::string accel = accelerator_of(shortcut);
  if (accel.empty()) return fail("unsupported key " + shortcut.code);
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return fail("global shortcuts need an X11 session");
  if (bound_.contains(accel)) return {};
  auto handler = +[](const char* keystring, void* self) { static_cast<GtkDesktop*>(self)->on_shortcut_key(keystring); };
  if (!keybinder_bind(accel.c_str(), handler, this)) {
    return fail(accel + " is taken by another application or cannot be grabbed");
  }
  bound_.emplace(accel, shortcut);
  return {};
}

void GtkDesktop::on_shortcut_key(const std::string& accelerator) {
  report("shortcut pressed");
  auto it = bound_.find(accelerator);
  if (it == bound_.end() || !builder_.hooks.on_shortcut) return;
  app::Shortcut shortcut = it->second;
  shortcut_time_ = keybinder_get_current_event_time();
  builder_.hooks.on_shortcut(*this, shortcut, true);
  shortcut_time_ = 0;
  if (reports_requested()) {
    WindowEntry* entry = main_window();
    report(entry && gtk_widget_get_visible(entry->window) ? "shortcut: window shown" : "shortcut: window hidden");
  }
}

void GtkDesktop::start_file_drag(std::string_view window_label, const std::string& path) {
  auto it = windows_.find(window_label);
  if (it == windows_.end()) {
    std::cerr << "start_svg_drag failed: window not found: " << window_label << std::endl;
    return;
  }
  drag_path_ = path;
  begin_file_drag(*this, *it->second, path);
}

}  // namespace kemrit::shell
