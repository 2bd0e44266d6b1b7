// Files dragged onto the page from outside, reported to the page with their
// absolute paths, and the drag of one file out of the window.
#include <iostream>

#include "shell/desktop.h"
#include "shell/reports.h"

namespace kemrit::shell {
namespace {

// The one event name for every drag report to the page; the payload's "type" field ("enter",
// "over", "leave" or "drop") says which moment of the drag it describes.
constexpr const char* kDropEvent = "kemrit://drag-drop";

// Context for one view's drag signal handlers. connect_drop_handlers allocates it once per view
// and the view frees it on destruction, so `entry` must live at least as long as the view.
struct DropData {
  GtkDesktop* desktop;
  WindowEntry* entry;
};

// True when any target the drag offers is named "text/uri-list"; GStrPtr frees each atom name.
bool offers_uri_list(GdkDragContext* context) {
  for (GList* it = gdk_drag_context_list_targets(context); it; it = it->next) {
    GStrPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(it->data)));
    if (std::string_view(name.get()) == "text/uri-list") return true;
  }
  return false;
}

// A drag that starts inside this process (the page's own drag and drop, for
// instance reordering) stays with the web view.
bool is_outside_file_drag(GdkDragContext* context) {
  return gtk_drag_get_source_widget(context) == nullptr && offers_uri_list(context);
}

// For example, position(10, 20) gives {"x":10,"y":20}.
nlohmann::json position(int x, int y) { return {{"x", x}, {"y", y}}; }

// Returning FALSE hands every other drag to the web view's own handlers. The first motion only
// requests the URI list and marks the entry kEnter, so the "enter" report, which carries the
// paths, is sent from on_data_received. Later motions report "over" with the position only.
gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* d = static_cast<DropData*>(data);
  if (!is_outside_file_drag(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  d->entry->drop_x = x;
  d->entry->drop_y = y;
  ++d->entry->drop_generation;  // a pending "leave" is stale
  if (!d->entry->drop_hover) {
    d->entry->drop_hover = true;
    d->entry->pending = WindowEntry::Pending::kEnter;
    // The request is answered asynchronously through "drag-data-received", which is handled by
    // on_data_received.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  } else {
    d->desktop->emit_to_view(d->entry->view, kDropEvent, {{"type", "over"}, {"position", position(x, y)}});
  }
  return TRUE;
}

// Runs once GTK has delivered the events that followed the leave. If a motion or a drop has bumped
// drop_generation since then, the saved number no longer matches and nothing is reported. The heap
// pair is deleted in both cases.
gboolean on_leave_idle(gpointer data) {
  auto* pair = static_cast<std::pair<DropData*, unsigned>*>(data);
  DropData* d = pair->first;
  if (d->entry->drop_hover && d->entry->drop_generation == pair->second) {
    d->entry->drop_hover = false;
    d->desktop->emit_to_view(d->entry->view, kDropEvent, {{"type", "leave"}});
  }
  delete pair;
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
  auto* d = static_cast<DropData*>(data);
  // Drags from inside this process, and outside drags that never reached the enter step, produce
  // no leave report.
  if (!d->entry->drop_hover || gtk_drag_get_source_widget(context) != nullptr) return;
  // GTK sends "leave" before "drop": report it only if no drop follows.
  g_idle_add(on_leave_idle, new std::pair<DropData*, unsigned>(d, d->entry->drop_generation));
}

// Accepts the same drags as on_motion. Incrementing the generation cancels the leave that GTK
// queued just before this drop. The paths are requested again, and on_data_received finishes the
// drag.
gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* d = static_cast<DropData*>(data);
  if (!is_outside_file_drag(context)) return FALSE;
  d->entry->drop_x = x;
  d->entry->drop_y = y;
  ++d->entry->drop_generation;
  d->entry->pending = WindowEntry::Pending::kDrop;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void on_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                      guint time, gpointer data) {
  auto* d = static_cast<DropData*>(data);
  // Only answers to this module's own requests are handled. Other answers have pending at kNone,
  // and internal drags belong to the web view.
  if (gtk_drag_get_source_widget(context) != nullptr || d->entry->pending == WindowEntry::Pending::kNone) return;
  // Stops the web view's own default handler from taking the same data as well.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  GStrvPtr uris(gtk_selection_data_get_uris(selection));
  for (gchar** it = uris.get(); it && *it; ++it) {
    // URIs that are not local files make g_filename_from_uri fail and are skipped, so `paths` can
    // be empty.
    if (GStrPtr path{g_filename_from_uri(*it, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  nlohmann::json payload = {{"type", d->entry->pending == WindowEntry::Pending::kDrop ? "drop" : "enter"},
                            {"paths", paths},
                            {"position", position(d->entry->drop_x, d->entry->drop_y)}};
  // Only a drop ends the drag. Clearing hover makes any later leave report nothing, and
  // gtk_drag_finish tells the source the copy succeeded and nothing should be deleted.
  if (d->entry->pending == WindowEntry::Pending::kDrop) {
    d->entry->drop_hover = false;
    gtk_drag_finish(context, TRUE, FALSE, time);
  }
  // Resetting before the emit means a repeated answer for the same request is ignored.
  d->entry->pending = WindowEntry::Pending::kNone;
  d->desktop->emit_to_view(d->entry->view, kDropEvent, payload);
}

// Gives the receiving side the outgoing file as a single file URI. If the path cannot be turned
// into a URI, the selection is left empty.
void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer self) {
  const std::string& file = static_cast<GtkDesktop*>(self)->drag_path();
  GStrPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  if (!uri) return;
  gchar* uris[] = {uri.get(), nullptr};
  gtk_selection_data_set_uris(selection, uris);
}

}  // namespace

void connect_drop_handlers(GtkDesktop& desktop, WindowEntry& entry) {
  auto* data = new DropData{&desktop, &entry};
  GtkWidget* view = GTK_WIDGET(entry.view);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), data);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), data);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), data);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), data);
  // Ties the DropData to the view, so it is deleted when the view is finalized.
  g_object_set_data_full(
      G_OBJECT(view), "kemrit-drop", data, +[](gpointer p) { delete static_cast<DropData*>(p); });
}

// The path argument is not used here; drag_path() is read only later, when the drop target asks
// for the data.
void begin_file_drag(GtkDesktop& desktop, WindowEntry& entry, const std::string&) {
  // The drag's source is the overlay, not the web view, whose own drag
  // handlers would answer for the page instead.
  GtkWidget* source = entry.overlay;
  // The marker makes sure the handlers are connected once per overlay. Without it, every later
  // drag from the same window would connect them again and each handler would run once per earlier
  // call.
  if (!g_object_get_data(G_OBJECT(source), "kemrit-drag-source")) {
    g_object_set_data(G_OBJECT(source), "kemrit-drag-source", GINT_TO_POINTER(1));
    g_signal_connect(source, "drag-data-get", G_CALLBACK(on_drag_data_get), &desktop);
    g_signal_connect(source, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer) {
                       if (auto image = app_icon_pixbuf()) {
                         // The icon's hotspot is at its centre; for a 64×64 icon it sits at (32,
                         // 32) under the pointer.
                         gtk_drag_set_icon_pixbuf(context, image.get(), gdk_pixbuf_get_width(image.get()) / 2,
                                                  gdk_pixbuf_get_height(image.get()) / 2);
                       }
                       report("file drag started");
                     }),
                     nullptr);
  }
  // The drag follows the pressed button; started after its release it would
  // hold the pointer until the next click and drop the file wherever that is.
  GdkWindow* window = gtk_widget_get_window(entry.window);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(source)));
  GdkModifierType buttons{};
  if (window && pointer) gdk_window_get_device_position(window, pointer, nullptr, nullptr, &buttons);
  // Precondition: button 1 must still be held on the main window at the moment of the call.
  if (!window || !pointer || !(buttons & GDK_BUTTON1_MASK)) {
    std::cerr << "start_svg_drag failed: the mouse button is not pressed" << std::endl;
    return;
  }
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  GtkTargetListPtr targets(gtk_target_list_new(&target, 1));
  // The current event ties the drag to the press that is still active. If there is none, the
  // pointer is null.
  GdkEventPtr event(gtk_get_current_event());
  GdkDragContext* context =
      gtk_drag_begin_with_coordinates(source, targets.get(), GDK_ACTION_COPY, 1, event.get(), -1, -1);
  if (!context) std::cerr << "start_svg_drag failed: the drag could not be started" << std::endl;
}

}  // namespace kemrit::shell
