// A second X client for drag-and-drop tests: "source PATH..." shows a small
// window from which the files can be dragged (text/uri-list); "target" shows
// one that prints the path of every file dropped on it, one per line.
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

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
  std::vector<gchar*> uris;
  for (auto& uri : g_uris) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(selection, uris.data());
}

void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                      guint time, gpointer) {
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** it = uris; it && *it; ++it) {
    gchar* path = g_filename_from_uri(*it, nullptr, nullptr);
    std::printf("%s\n", path ? path : *it);
    g_free(path);
  }
  std::fflush(stdout);
  g_strfreev(uris);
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
  } else {
    gtk_drag_dest_set(area, GTK_DEST_DEFAULT_ALL, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-received", G_CALLBACK(on_data_received), nullptr);
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
