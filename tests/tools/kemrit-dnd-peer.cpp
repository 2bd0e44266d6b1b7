// A second X client for drag-and-drop tests: "source PATH..." shows a small
// window from which the files can be dragged (text/uri-list); "target" shows
// one that takes dropped files. It reports what happens on standard output,
// one line each, for the tests to wait on:
//   peer: mapped             its window is on the screen
//   peer: drag-begin         (source) a drag has started
//   peer: drag-end           (source) the drag is over for the widget
//   peer: drag-gone          (source) the drag has let go of everything, its
//                            icon too (a cancelled one slides back first)
//   peer: drag-enter         (target) a drag came over the window
//   peer: drag-motion        (target) a position of the drag over the window,
//                            answered; the source sends its next position only
//                            once it has the answer to the last one
//   peer: dropped PATH       (target) one per file dropped
//   kemrit-dnd-peer source X Y PATH...
//   kemrit-dnd-peer target X Y
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_uris;
bool g_hovered = false;

void say(const char* what, const char* detail = nullptr) {
  std::printf("peer: %s%s%s\n", what, detail ? " " : "", detail ? detail : "");
  std::fflush(stdout);
}

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
  std::vector<gchar*> uris;
  for (auto& uri : g_uris) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(selection, uris.data());
}

void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
                      gpointer) {
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** it = uris; it && *it; ++it) {
    gchar* path = g_filename_from_uri(*it, nullptr, nullptr);
    say("dropped", path ? path : *it);
    g_free(path);
  }
  g_strfreev(uris);
  g_hovered = false;
  gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "source") != 0 && std::strcmp(argv[1], "target") != 0)) {
    std::fprintf(stderr, "usage: %s source X Y PATH... | target X Y\n", argv[0]);
    return 2;
  }
  gtk_init(nullptr, nullptr);
  bool source = std::strcmp(argv[1], "source") == 0;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), source ? "kemrit-dnd-source" : "kemrit-dnd-target");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 100);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[2]), std::atoi(argv[3]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(area), gtk_label_new(source ? "drag me" : "drop here"));
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  if (source) {
    for (int i = 4; i < argc; ++i) {
      gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
      g_uris.emplace_back(uri);
      g_free(uri);
    }
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    g_signal_connect(area, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer) {
                       say("drag-begin");
                       // The drag's last holder lets go only after the slide-back of a
                       // cancelled drag's icon.
                       g_object_weak_ref(
                           G_OBJECT(context), +[](gpointer, GObject*) { say("drag-gone"); }, nullptr);
                     }),
                     nullptr);
    g_signal_connect(area, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("drag-end"); }),
                     nullptr);
  } else {
    gtk_drag_dest_set(area, GTK_DEST_DEFAULT_ALL, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-received", G_CALLBACK(on_data_received), nullptr);
    g_signal_connect(area, "drag-motion", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer) {
                       // The default handling has answered the source already.
                       if (!g_hovered) say("drag-enter");
                       g_hovered = true;
                       say("drag-motion");
                       return FALSE;
                     }),
                     nullptr);
    g_signal_connect(area, "drag-leave",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, gpointer) { g_hovered = false; }), nullptr);
  }
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                     say("mapped");
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
