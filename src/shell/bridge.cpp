// The page's bridge: every call the page makes, checked (own page, invoke
// key, JSON), then handed to the command dispatcher or, for "plugin:" names,
// to one of the shell's facilities; and the events the shell sends the page.
#include <atomic>
#include <string>

#include "common/json.h"
#include "shell/desktop.h"
#include "shell/reports.h"

namespace kemrit::shell {
namespace {

using nlohmann::json;

// Dumps compact text and keeps non-ASCII as UTF-8. Invalid UTF-8 is replaced with U+FFFD instead
// of throwing, so emitting database text to the page cannot raise an exception.
std::string dump_json(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Whether the pointer holds `button` down now, as the display server sees it.
bool button_is_down(WindowEntry& entry, guint button) {
  // GDK has consecutive mask bits for buttons 1 to 5 only, so button 3 maps to GDK_BUTTON1_MASK <<
  // 2, which is GDK_BUTTON3_MASK. Other numbers cannot be tested and count as not pressed.
  if (button < 1 || button > 5) return false;
  GdkWindow* window = gtk_widget_get_window(entry.window);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(entry.window)));
  if (!window || !pointer) return false;
  GdkModifierType state{};
  // Queries the pointer's state now, not its state at the time of the recorded press.
  gdk_window_get_device_position(window, pointer, nullptr, nullptr, &state);
  return (state & (GDK_BUTTON1_MASK << (button - 1))) != 0;
}

// Answers one call of the page through WebKit's reply object: "1" + JSON text
// resolves the page's promise, "0" + error text rejects it. WebKit's objects
// are touched on the main thread only, their last reference included.
class ReplyResponder final : public app::Responder {
 public:
  // Takes its own references to the reply and the JS context. The shared Target's deleter posts
  // the delete to the main thread, so the responder itself may be dropped on any thread.
  ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* js)
      : target_(new Target{ScriptReplyPtr(webkit_script_message_reply_ref(reply)), ref(js)},
                [](Target* target) { run_on_main_thread([target] { delete target; }); }) {}
  // settle ignores every call after the first, so this does nothing for a call that was already
  // resolved or rejected.
  ~ReplyResponder() override {
    // Unanswered calls are rejected rather than left hanging.
    settle("0the call was dropped without an answer");
  }
  void resolve(std::string json_text) override { settle("1" + json_text); }
  void reject(std::string error_text) override { settle("0" + error_text); }

 private:
  struct Target {
    ScriptReplyPtr reply;
    GObjectPtr<JSCContext> js;
  };

  // Through the atomic exchange, the first of resolve, reject or the destructor wins, even across
  // threads. The task holds its own copy of target_, so the reply survives until the main thread
  // sends it. Example: resolve("[1]") sends the string "1[1]".
  void settle(std::string text) {
    if (done_.exchange(true)) return;
    run_on_main_thread([target = target_, text = std::move(text)] {
      GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
      GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(target->js.get(), bytes.get()));
      webkit_script_message_reply_return_value(target->reply.get(), value.get());
    });
  }

  std::shared_ptr<Target> target_;
  std::atomic<bool> done_{false};
};

// One shell facility: what the page asked (its arguments) for its window.
using FacilityBody = void (*)(GtkDesktop&, WindowEntry&, const json& args, std::shared_ptr<app::Responder>);

// Returns a pointer into args that is valid only while args lives unchanged. It gives nullptr for
// a non-object, a missing key or a non-string value.
const std::string* text_arg(const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return nullptr;
  return &args[key].get_ref<const std::string&>();
}

// Success resolves with the JSON text null; failure rejects with the error text unchanged.
void answer(app::Responder& responder, const Result<void>& done) {
  if (done) {
    responder.resolve("null");
  } else {
    responder.reject(done.error());
  }
}

// The decoded bytes may contain zeros, so the string is built from the reported length rather than
// from a terminator.
std::string base64_decoded(const std::string& text) {
  gsize length = 0;
  GStrPtr bytes(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &length)));
  return std::string(bytes.get(), length);
}

void dialog(GtkDesktop& desktop, WindowEntry& entry, const json& args, std::shared_ptr<app::Responder> responder,
            bool save) {
  // Absent or non-object options become an empty object, so run_dialog always receives an object
  // and takes over the responder.
  static const json no_options = json::object();
  const json& options =
      args.is_object() && args.contains("options") && args["options"].is_object() ? args["options"] : no_options;
  run_dialog(desktop, entry, save, options, std::move(responder));
}

void write_file(GtkDesktop& desktop, const json& args, app::Responder& responder, bool base64) {
  const std::string* path = text_arg(args, "path");
  const std::string* data = text_arg(args, "data");
  // Both arguments must be strings. write_file decodes data from base64 first, while
  // write_text_file writes it unchanged; each passes the path on together with the desktop's
  // picked_paths.
  if (!path || !data) return responder.reject("invalid args: expected text `path` and `data`");
  answer(responder, write_picked_file(desktop.picked_paths(), *path, base64 ? base64_decoded(*data) : *data));
}

// Facilities whose work the page's own script does (events, images): the
// shell has nothing to add.
void page_side(GtkDesktop&, WindowEntry&, const json&, std::shared_ptr<app::Responder> responder) {
  responder->resolve("null");
}

// Captureless lambdas convert to the plain function pointer FacilityBody, which lets the table
// below be constexpr.
struct Facility {
  std::string_view command;
  FacilityBody run;
};

// Entries must keep the same order as context::kShellFacilities, because the check below compares
// them position by position. A new facility therefore goes at the same index in both.
constexpr Facility kFacilities[] = {
    {"plugin:dialog|open", [](GtkDesktop& d, WindowEntry& e, const json& a,
                              std::shared_ptr<app::Responder> r) { dialog(d, e, a, r, false); }},
    {"plugin:dialog|save",
     [](GtkDesktop& d, WindowEntry& e, const json& a, std::shared_ptr<app::Responder> r) { dialog(d, e, a, r, true); }},
    {"plugin:fs|write_file",
     [](GtkDesktop& d, WindowEntry&, const json& a, std::shared_ptr<app::Responder> r) { write_file(d, a, *r, true); }},
    {"plugin:fs|write_text_file", [](GtkDesktop& d, WindowEntry&, const json& a,
                                     std::shared_ptr<app::Responder> r) { write_file(d, a, *r, false); }},
    {"plugin:clipboard-manager|write_text",
     [](GtkDesktop&, WindowEntry&, const json& args, std::shared_ptr<app::Responder> responder) {
       const std::string* text = text_arg(args, "text");
       if (!text) return responder->reject("invalid args: expected text `text`");
       answer(*responder, clipboard_write_text(*text));
     }},
    {"plugin:clipboard-manager|write_image",
     [](GtkDesktop&, WindowEntry&, const json& args, std::shared_ptr<app::Responder> responder) {
       // A local null lets member return a reference for a missing key. When image is missing, its
       // fields are looked up in that null and the call is rejected.
       static const json none;
       auto member = [](const json& object, const char* key) -> const json& {
         return object.is_object() && object.contains(key) ? object[key] : none;
       };
       const json& image = member(args, "image");
       const std::string* rgba = text_arg(image, "rgba");
       const auto width = json_numbers::to_int64(member(image, "width"));
       const auto height = json_numbers::to_int64(member(image, "height"));
       if (!rgba || !width || !height) {
         return responder->reject("invalid args: expected `image` with `rgba`, `width` and `height`");
       }
       // The rgba text is base64-decoded; width and height are passed on without being checked
       // against the byte count here.
       answer(*responder, clipboard_write_image(base64_decoded(*rgba), *width, *height));
     }},
    {"plugin:image|new", page_side},
    {"plugin:event|listen", page_side},
    {"plugin:event|unlisten", page_side},
    {"plugin:window|start_dragging",
     [](GtkDesktop&, WindowEntry& entry, const json&, std::shared_ptr<app::Responder> responder) {
       // The press reaches the page and comes back as this call: a click may
       // have ended meanwhile, and a move started after the release would
       // hold the window to the pointer until the next click.
       if (entry.press_button == 0 || !button_is_down(entry, entry.press_button)) {
         report("window drag refused");
         return responder->reject("no mouse button is pressed");
       }
       // Uses the button, root position and timestamp recorded for the window's press, not the
       // current pointer state.
       gtk_window_begin_move_drag(GTK_WINDOW(entry.window), static_cast<gint>(entry.press_button),
                                  static_cast<gint>(entry.press_x_root), static_cast<gint>(entry.press_y_root),
                                  entry.press_time);
       report("window drag started");
       responder->resolve("null");
     }},
    {"plugin:window|internal_toggle_maximize",
     [](GtkDesktop&, WindowEntry& entry, const json&, std::shared_ptr<app::Responder> responder) {
       GtkWindow* window = GTK_WINDOW(entry.window);
       // Reads the current state each time, so successive calls alternate between maximized and
       // restored.
       if (gtk_window_is_maximized(window)) {
         gtk_window_unmaximize(window);
       } else {
         gtk_window_maximize(window);
       }
       responder->resolve("null");
     }},
};

// The allow list and this table name the same facilities.
constexpr bool table_is_the_allow_list() {
  // Evaluated at compile time: both tables must have equal length and the same name at each index.
  if (std::size(kFacilities) != std::size(context::kShellFacilities)) return false;
  for (std::size_t i = 0; i < std::size(kFacilities); ++i) {
    if (kFacilities[i].command != context::kShellFacilities[i]) return false;
  }
  return true;
}
static_assert(table_is_the_allow_list(), "kFacilities must serve exactly context::kShellFacilities");

// Searches linearly by exact name and returns nullptr for an unknown plugin command.
const Facility* facility(std::string_view command) {
  for (const Facility& f : kFacilities) {
    if (f.command == command) return &f;
  }
  return nullptr;
}

}  // namespace

// Checks run in this order: window and origin, message type, JSON, invoke key, command name. Until
// the responder exists, failures go out through WebKit's error reply; after that, every answer
// goes through the responder.
void GtkDesktop::on_script_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply) {
  WindowEntry* entry = window_of_view(view);
  const char* page_uri = webkit_web_view_get_uri(view);
  // Only the application's own page, in a window of this shell, is answered.
  if (!entry || !page_uri || !is_own_origin(page_uri)) {
    webkit_script_message_reply_return_error_message(reply, "refused: not the application's own page");
    return;
  }
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "invalid message");
    return;
  }
  GStrPtr text(jsc_value_to_string(message));
  json parsed;
  try {
    parsed = json::parse(text.get());
  } catch (const json::exception& error) {
    // A string cut inside an emoji (a lone surrogate) is one way to get here.
    const std::string unreadable = std::string("invalid call: the message is not JSON: ") + error.what();
    webkit_script_message_reply_return_error_message(reply, unreadable.c_str());
    return;
  }
  // The key must be a string equal to this start's invoke key; the command is not read until the
  // key matches.
  if (!parsed.is_object() || !parsed.contains("key") || !parsed["key"].is_string() ||
      parsed["key"].get_ref<const std::string&>() != invoke_key()) {
    webkit_script_message_reply_return_error_message(reply, "refused: the call does not carry the invoke key");
    return;
  }
  if (!parsed.contains("command") || !parsed["command"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "invalid call: no command name");
    return;
  }
  std::string command = parsed["command"].get<std::string>();
  // Any args value present is passed on whatever its type; only an absent one becomes an empty
  // object.
  json args = parsed.contains("args") ? std::move(parsed["args"]) : json::object();
  // From here every path answers through this responder. A handler that drops it unanswered gets
  // the destructor's rejection.
  auto responder = std::make_shared<ReplyResponder>(reply, jsc_value_get_context(message));
  std::string label = label_of_view(view);

  if (command.starts_with("plugin:")) {
    const Facility* found = facility(command);
    // Both the table and the allow list for this window's label must admit the command; either
    // refusal gives the same message.
    if (!found || !context().allow_list.allows(command, label)) {
      return responder->reject("Command " + command + " not allowed");
    }
    return found->run(*this, *entry, args, responder);
  }
  bool handled = false;
  // The hook receives its own copy of the responder and may answer later. Returning false makes
  // the call fail as not found, and so does having no hook.
  if (hooks().invoke) handled = hooks().invoke(*this, app::Call{command, std::move(args), label, responder});
  if (!handled) responder->reject("Command " + command + " not found");
}

void GtkDesktop::emit_to_view(WebKitWebView* view, std::string_view event, const json& payload) {
  // The event name is dumped as a JSON string so its quotes are escaped: event "x" with payload
  // {"a":1} gives emit("x",{"a":1}). The guard makes the script do nothing while the page has not
  // yet defined its internals object.
  std::string script = "window.__KEMRIT_INTERNALS__ && window.__KEMRIT_INTERNALS__.emit(" +
                       dump_json(json(std::string(event))) + "," + dump_json(payload) + ");";
  // No callback is given, so the script's result and any error are ignored.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

Result<void> GtkDesktop::emit(std::string_view event, const json& payload) {
  // Only windows currently showing the own origin receive the event; others are skipped, and the
  // result is always success.
  for (auto& [label, entry] : windows_) {
    const char* uri = webkit_web_view_get_uri(entry->view);
    if (uri && is_own_origin(uri)) emit_to_view(entry->view, event, payload);
  }
  return {};
}

}  // namespace kemrit::shell
