// Later starts of the application on the same data folder: each sends one
// fixed request on the socket of the folder's claim (main/instance.h), and the
// window comes forward, as a click on a running application's icon brings it.
#include <memory>

#include "main/instance.h"
#include "shell/desktop.h"
#include "shell/reports.h"

namespace kemrit::shell {
namespace {

// A peer that connects and sends nothing is dropped after this long.
constexpr guint kRequestSeconds = 5;

// One request being read. Room for the request and one byte more, so that a
// longer text is seen as one.
struct Request {
  GtkDesktop* desktop;
  GObjectPtr<GSocketConnection> connection;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  guint timer = 0;
  char bytes[app::kShowRequest.size() + 1] = {};
};

void answer(GtkDesktop& desktop, GSocketConnection* connection) {
  if (desktop.hooks().on_second_start) desktop.hooks().on_second_start(desktop);
  // What the window asked of the X server is done before the answer, so the
  // second start ends once the server has mapped and focused the window.
  gdk_display_sync(gdk_display_get_default());
  report("second start: window shown");
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  g_output_stream_write_all(out, app::kShownAnswer.data(), app::kShownAnswer.size(), nullptr, nullptr, nullptr);
}

void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  if (request->timer) g_source_remove(request->timer);
  gsize size = 0;
  GError* error = nullptr;
  const bool read = g_input_stream_read_all_finish(G_INPUT_STREAM(stream), result, &size, &error);
  g_clear_error(&error);
  // Without a main window (the application is ending) the connection closes
  // unanswered: the second start then tries again, and starts on its own
  // once this process has gone.
  if (!read || std::string_view(request->bytes, size) != app::kShowRequest || !request->desktop->main_window()) {
    report("second start refused");
    return;
  }
  answer(*request->desktop, request->connection.get());
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer desktop) {
  if (!app::peer_is_own_user(g_socket_get_fd(g_socket_connection_get_socket(connection)))) {
    report("second start refused");
    return TRUE;  // closed as the service lets it go
  }
  auto* request = new Request{static_cast<GtkDesktop*>(desktop), ref(connection)};
  request->timer = g_timeout_add_seconds(
      kRequestSeconds,
      +[](gpointer data) {
        auto* request = static_cast<Request*>(data);
        request->timer = 0;
        g_cancellable_cancel(request->cancellable.get());
        return G_SOURCE_REMOVE;
      },
      request);
  // The request ends with the peer's end of writing, or fills the room.
  g_input_stream_read_all_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), request->bytes,
                                sizeof request->bytes, G_PRIORITY_DEFAULT, request->cancellable.get(), on_read,
                                request);
  return TRUE;
}

}  // namespace

void GtkDesktop::serve_second_starts() {
  const int listener = builder_.second_start_listener;
  if (listener < 0) return;
  builder_.second_start_listener = -1;
  GError* error = nullptr;
  GObjectPtr<GSocket> socket(g_socket_new_from_fd(listener, &error));
  GObjectPtr<GSocketService> service(g_socket_service_new());
  if (!socket || !g_socket_listener_add_socket(G_SOCKET_LISTENER(service.get()), socket.get(), nullptr, &error)) {
    // Unserved, the socket must not take requests: closed (by GIO, which
    // owns it even when it fails), it sends later starts on to start on
    // their own.
    g_clear_error(&error);
    return;
  }
  g_signal_connect(service.get(), "incoming", G_CALLBACK(on_incoming), this);
  g_socket_service_start(service.get());
  second_starts_ = std::move(service);
}

}  // namespace kemrit::shell
