#include "shell/desktop.h"

#include <gdk/gdkx.h>
#include <keybinder.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "common/embedded.h"

KEMRIT_DECLARE_EMBEDDED(shell_bridge_js)
KEMRIT_DECLARE_EMBEDDED(shell_icon_png)

namespace kemrit::shell {
namespace {

constexpr const char* kHandlerName = "kemrit";

GThread* g_main_thread = nullptr;

bool on_main_thread() { return g_thread_self() == g_main_thread; }

// The path the kernel reports for this process; empty when it cannot be read.
std::string running_executable() {
  std::string path(4096, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Runs `task` now on the main thread, or queues it there from another thread.
void run_on_main_thread(std::function<void()> task) {
  if (on_main_thread()) {
    task();
    return;
  }
  auto* heap = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, +[](gpointer p) {
    (*static_cast<std::function<void()>*>(p))();
    return G_SOURCE_REMOVE;
  }, heap, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Tests drive the real application through WebDriver; only they set this.
bool automation_requested() {
  const char* value = std::getenv("KEMRIT_TEST_AUTOMATION");
  return value && std::string_view(value) == "1";
}

// The start-up benchmark measures the time until the page has loaded.
bool ready_reports_requested() {
  const char* value = std::getenv("KEMRIT_BENCH_REPORT_READY");
  return value && std::string_view(value) == "1";
}

std::string dump_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Answers one call of the page through WebKit's reply object: "1" + JSON text
// resolves the page's promise, "0" + error text rejects it.
class ReplyResponder final : public app::Responder {
 public:
  ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  ~ReplyResponder() override {
    // Unanswered calls are rejected rather than left hanging.
    settle("0the call was dropped without an answer");
    release(reply_, js_);
  }
  void resolve(std::string json_text) override { settle("1" + json_text); }
  void reject(std::string error_text) override { settle("0" + error_text); }

 private:
  static void settle_now(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
  }
  static void release(WebKitScriptMessageReply* reply, JSCContext* js) {
    auto drop = [reply, js] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    run_on_main_thread(std::move(drop));
  }
  void settle(std::string text) {
    if (done_.exchange(true)) return;
    webkit_script_message_reply_ref(reply_);
    g_object_ref(js_);
    auto reply = reply_;
    auto js = js_;
    auto send = [reply, js, text = std::move(text)] {
      settle_now(reply, js, text);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    run_on_main_thread(std::move(send));
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
  std::atomic<bool> done_{false};
};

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

enum ActionKind {
  kAbout, kServices, kHide, kHideOthers, kShowAll, kQuit, kCloseWindow, kUndo, kRedo, kCut, kCopy,
  kPaste, kSelectAll, kToggleFullScreen, kMinimize, kZoom, kBringAllToFront, kActionCount
};

struct ActionInfo {
  const char* name;
  bool available;  // false: no Linux equivalent, shown insensitive
};

constexpr ActionInfo kActions[kActionCount] = {
    {"about", true},     {"services", false},     {"hide", true},   {"hide-others", false}, {"show-all", false},
    {"quit", true},      {"close-window", true},  {"undo", true},   {"redo", true},         {"cut", true},
    {"copy", true},      {"paste", true},         {"select-all", true}, {"fullscreen", true}, {"minimize", true},
    {"zoom", true},      {"bring-to-front", true},
};

ActionKind action_of(app::MenuItemKind kind) {
  using K = app::MenuItemKind;
  switch (kind) {
    case K::kAbout: return kAbout;
    case K::kServices: return kServices;
    case K::kHide: return kHide;
    case K::kHideOthers: return kHideOthers;
    case K::kShowAll: return kShowAll;
    case K::kQuit: return kQuit;
    case K::kCloseWindow: return kCloseWindow;
    case K::kUndo: return kUndo;
    case K::kRedo: return kRedo;
    case K::kCut: return kCut;
    case K::kCopy: return kCopy;
    case K::kPaste: return kPaste;
    case K::kSelectAll: return kSelectAll;
    case K::kToggleFullScreen: return kToggleFullScreen;
    case K::kMinimize: return kMinimize;
    case K::kZoom: return kZoom;
    case K::kBringAllToFront: return kBringAllToFront;
    case K::kSeparator: break;
  }
  return kActionCount;
}

struct ActionData {
  GtkDesktop* desktop;
  int kind;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string_view target = uri ? uri : "";
      // The page never leaves its own origin: links inside icons, dropped
      // files and scripts cannot load a foreign page that could call commands.
      if (is_own_origin(target) || target == "about:blank") {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // Nothing is downloaded.
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_script_message_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* entry = static_cast<std::pair<GtkDesktop*, WebKitWebView*>*>(data);
  entry->first->on_script_message(entry->second, value, reply);
  return TRUE;
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* desktop = static_cast<GtkDesktop*>(data);
  if (WindowEntry* entry = desktop->window_of_view(WEBKIT_WEB_VIEW(widget))) {
    entry->press_button = event->button;
    entry->press_x_root = event->x_root;
    entry->press_y_root = event->y_root;
    entry->press_time = event->time;
  }
  return FALSE;
}

}  // namespace

GdkPixbuf* app_icon_pixbuf() {
  std::string_view png = KEMRIT_EMBEDDED(shell_icon_png);
  GInputStream* stream = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  return pixbuf;
}

Result<Builder> make_builder() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot read the system's entropy source: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  Builder builder;
  for (unsigned char b : bytes) {
    builder.invoke_key += kHex[b >> 4];
    builder.invoke_key += kHex[b & 15];
  }
  return builder;
}

GtkDesktop::GtkDesktop(Builder builder, context::Context context, bool automation)
    : builder_(std::move(builder)), context_(std::move(context)), automation_(automation) {
  g_main_thread = g_thread_self();
  start_script_ = start_script(KEMRIT_EMBEDDED(shell_bridge_js), builder_.invoke_key,
                               PageFacts{running_executable(), builder_.site_root});
  std::vector<std::string> hashes = context_.assets.csp_hashes("/index.html");
  hashes.push_back(script_hash(start_script_));
  csp_ = csp_header(context_.settings.content_security_policy, hashes);

  app_ = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app_, "activate", G_CALLBACK(+[](GtkApplication*, gpointer self) {
    static_cast<GtkDesktop*>(self)->on_activate();
  }), this);

  web_context_ = webkit_web_context_new();
  register_scheme(*this, web_context_);
  // The page starts loading (its web process starting) while the rest of the
  // application starts; the window that shows it is made when the loop is ready.
  prepared_main_ = make_view(false);
  std::string uri = std::string(kOrigin) + "/" + context_.settings.windows.front().page;
  webkit_web_view_load_uri(prepared_main_->view, uri.c_str());
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(+[](WebKitWebContext*,
        WebKitAutomationSession* session, gpointer self) {
      auto* desktop = static_cast<GtkDesktop*>(self);
      WebKitApplicationInfo* info = webkit_application_info_new();
      webkit_application_info_set_name(info, desktop->context().settings.product_name.c_str());
      const auto& v = desktop->context().settings.version;
      webkit_application_info_set_version(info, v.major, v.minor, v.patch);
      webkit_automation_session_set_application_info(session, info);
      webkit_application_info_unref(info);
      g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) {
        return GTK_WIDGET(static_cast<GtkDesktop*>(self)->create_window("main", true));
      }), self);
    }), this);
  }
}

GtkDesktop::~GtkDesktop() {
  if (menu_model_) g_object_unref(menu_model_);
  if (web_context_) g_object_unref(web_context_);
  if (app_) g_object_unref(app_);
}

int GtkDesktop::run() { return g_application_run(G_APPLICATION(app_), 0, nullptr); }

void GtkDesktop::on_activate() {
  if (WindowEntry* entry = main_window()) {
    gtk_window_present(GTK_WINDOW(entry->window));
    return;
  }
  create_window("main", false);
  if (builder_.hooks.setup) {
    if (auto done = builder_.hooks.setup(*this); !done) {
      std::cerr << "Failed to setup app: error encountered during setup hook: " << done.error() << std::endl;
      std::fflush(nullptr);
      _exit(101);
    }
  }
}

std::unique_ptr<WindowEntry> GtkDesktop::make_view(bool automation_view) {
  auto entry = std::make_unique<WindowEntry>();

  entry->content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(entry->content, kHandlerName, nullptr);
  const gchar* allow[] = {"kemrit://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(start_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(entry->content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", automation_ ? TRUE : FALSE,
      "javascript-can-open-windows-automatically", FALSE,
      "enable-write-console-messages-to-stdout", automation_ ? TRUE : FALSE,
      nullptr);
  entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                             "user-content-manager", entry->content, "settings", settings,
                                             "is-controlled-by-automation", automation_view ? TRUE : FALSE,
                                             nullptr));
  g_object_unref(settings);

  auto* message_data = new std::pair<GtkDesktop*, WebKitWebView*>(this, entry->view);
  g_signal_connect_data(entry->content, "script-message-with-reply-received::kemrit",
                        G_CALLBACK(on_script_message_cb), message_data,
                        +[](gpointer p, GClosure*) { delete static_cast<std::pair<GtkDesktop*, WebKitWebView*>*>(p); },
                        GConnectFlags(0));
  g_signal_connect(entry->view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(entry->view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(entry->view, "button-press-event", G_CALLBACK(on_button_press), this);
  if (ready_reports_requested()) {
    g_signal_connect(entry->view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
      const char* uri = webkit_web_view_get_uri(view);
      if (event == WEBKIT_LOAD_FINISHED && uri && is_own_origin(uri)) std::cerr << "kemrit: page ready" << std::endl;
    }), nullptr);
  }
  return entry;
}

WebKitWebView* GtkDesktop::create_window(const std::string& label, bool automation_view) {
  const context::WindowSettings& ws = context_.settings.windows.front();
  std::unique_ptr<WindowEntry> entry;
  bool loading = false;
  if (!automation_view && prepared_main_) {
    entry = std::move(prepared_main_);
    loading = true;
  } else {
    entry = make_view(automation_view);
  }

  entry->window = gtk_application_window_new(app_);
  GtkWindow* window = GTK_WINDOW(entry->window);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
  gtk_window_set_title(window, ws.title.c_str());
  gtk_window_set_default_size(window, ws.width, ws.height);
  gtk_window_set_keep_above(window, ws.always_on_top);

  // The title bar is overlaid: no system title bar, the page draws its own
  // (with a drag region) and the window buttons float over its top-left corner.
  if (ws.overlay_title_bar) {
    GtkWidget* no_titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(no_titlebar), "kemrit-no-titlebar");
    gtk_window_set_titlebar(window, no_titlebar);
  }
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  entry->menu_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  entry->overlay = gtk_overlay_new();
  gtk_widget_set_size_request(entry->overlay, ws.min_width, ws.min_height);
  gtk_container_add(GTK_CONTAINER(entry->overlay), GTK_WIDGET(entry->view));
  if (ws.overlay_title_bar) {
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_widget_set_halign(buttons, GTK_ALIGN_START);
    gtk_widget_set_valign(buttons, GTK_ALIGN_START);
    gtk_widget_set_margin_start(buttons, 8);
    gtk_widget_set_margin_top(buttons, 6);
    gtk_style_context_add_class(gtk_widget_get_style_context(buttons), "kemrit-window-buttons");
    struct Button {
      const char* icon;
      const char* tooltip;
      void (*act)(GtkWindow*);
    };
    static const Button kButtons[] = {
        {"window-close-symbolic", "关闭窗口", [](GtkWindow* w) { gtk_window_close(w); }},
        {"window-minimize-symbolic", "最小化", [](GtkWindow* w) { gtk_window_iconify(w); }},
        {"window-maximize-symbolic", "缩放窗口", [](GtkWindow* w) {
           if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w); else gtk_window_maximize(w);
         }},
    };
    for (const Button& b : kButtons) {
      GtkWidget* button = gtk_button_new_from_icon_name(b.icon, GTK_ICON_SIZE_MENU);
      gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
      gtk_widget_set_can_focus(button, FALSE);
      gtk_widget_set_tooltip_text(button, b.tooltip);
      gtk_style_context_add_class(gtk_widget_get_style_context(button), "titlebutton");
      g_object_set_data(G_OBJECT(button), "kemrit-act", reinterpret_cast<gpointer>(b.act));
      g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer window) {
        auto act = reinterpret_cast<void (*)(GtkWindow*)>(g_object_get_data(G_OBJECT(button), "kemrit-act"));
        act(GTK_WINDOW(window));
      }), window);
      gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
    }
    gtk_overlay_add_overlay(GTK_OVERLAY(entry->overlay), buttons);
  }
  gtk_box_pack_start(GTK_BOX(column), entry->menu_box, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), entry->overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  if (menu_model_) add_menu_bar(*entry);

  if (ws.accepts_file_drops) connect_drop_handlers(*this, *entry);

  // A page (or an automation client) closing itself closes its window.
  g_signal_connect(entry->view, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer) {
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  }), nullptr);
  g_signal_connect(entry->window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
    auto* desktop = static_cast<GtkDesktop*>(self);
    for (auto it = desktop->windows_.begin(); it != desktop->windows_.end(); ++it) {
      if (it->second->window == widget) {
        g_object_unref(it->second->content);
        desktop->windows_.erase(it);
        break;
      }
    }
  }), this);

  WebKitWebView* view = entry->view;
  GtkWidget* old_window = nullptr;
  if (auto it = windows_.find(label); it != windows_.end()) {
    old_window = it->second->window;
    windows_.erase(it);
  }
  std::string uri = std::string(kOrigin) + "/" + ws.page;
  windows_.emplace(label, std::move(entry));
  gtk_widget_show_all(GTK_WIDGET(window));
  if (!loading) webkit_web_view_load_uri(view, uri.c_str());
  // An automation session's view takes the label over from the first window.
  if (old_window) gtk_widget_destroy(old_window);
  return view;
}

WindowEntry* GtkDesktop::window_of_view(WebKitWebView* view) {
  for (auto& [label, entry] : windows_) {
    if (entry->view == view) return entry.get();
  }
  return nullptr;
}

std::string GtkDesktop::label_of_view(WebKitWebView* view) {
  for (auto& [label, entry] : windows_) {
    if (entry->view == view) return label;
  }
  return "";
}

WindowEntry* GtkDesktop::main_window() {
  auto it = windows_.find(std::string_view("main"));
  return it == windows_.end() ? nullptr : it->second.get();
}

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
  gchar* text = jsc_value_to_string(message);
  nlohmann::json parsed;
  std::string unreadable;
  try {
    parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    // A string cut inside an emoji (a lone surrogate) is one way to get here.
    unreadable = std::string("invalid call: the message is not JSON: ") + error.what();
  }
  g_free(text);
  if (!unreadable.empty()) {
    webkit_script_message_reply_return_error_message(reply, unreadable.c_str());
    return;
  }
  if (!parsed.is_object() || !parsed.contains("key") || !parsed["key"].is_string() ||
      parsed["key"].get_ref<const std::string&>() != builder_.invoke_key) {
    webkit_script_message_reply_return_error_message(reply, "refused: the call does not carry the invoke key");
    return;
  }
  if (!parsed.contains("command") || !parsed["command"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "invalid call: no command name");
    return;
  }
  std::string command = parsed["command"].get<std::string>();
  nlohmann::json args = parsed.contains("args") ? std::move(parsed["args"]) : nlohmann::json::object();
  auto responder = std::make_shared<ReplyResponder>(reply, jsc_value_get_context(message));
  std::string label = label_of_view(view);

  if (command.starts_with("plugin:")) {
    if (!context_.allow_list.allows(command, label)) {
      responder->reject("Command " + command + " not allowed");
      return;
    }
    handle_shell_command(*entry, command, args, responder);
    return;
  }
  bool handled = false;
  if (builder_.hooks.invoke) {
    handled = builder_.hooks.invoke(*this, app::Call{command, std::move(args), label, responder});
  }
  if (!handled) responder->reject("Command " + command + " not found");
}

void GtkDesktop::handle_shell_command(WindowEntry& entry, const std::string& command, const nlohmann::json& args,
                                      std::shared_ptr<app::Responder> responder) {
  auto text_arg = [&](const char* key) -> const std::string* {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return nullptr;
    return &args[key].get_ref<const std::string&>();
  };
  auto answer = [&](const Result<void>& done) {
    if (done) {
      responder->resolve("null");
    } else {
      responder->reject(done.error());
    }
  };
  const nlohmann::json no_options = nlohmann::json::object();
  if (command == "plugin:dialog|open" || command == "plugin:dialog|save") {
    const nlohmann::json& options =
        args.is_object() && args.contains("options") && args["options"].is_object() ? args["options"] : no_options;
    run_dialog(*this, entry, command == "plugin:dialog|save", options, responder);
  } else if (command == "plugin:fs|write_text_file" || command == "plugin:fs|write_file") {
    const std::string* path = text_arg("path");
    const std::string* data = text_arg("data");
    if (!path || !data) return responder->reject("invalid args: expected text `path` and `data`");
    if (command == "plugin:fs|write_text_file") return answer(write_picked_file(picked_, *path, *data));
    gsize length = 0;
    guchar* bytes = g_base64_decode(data->c_str(), &length);
    auto done = write_picked_file(picked_, *path, std::string_view(reinterpret_cast<const char*>(bytes), length));
    g_free(bytes);
    answer(done);
  } else if (command == "plugin:clipboard-manager|write_text") {
    const std::string* text = text_arg("text");
    if (!text) return responder->reject("invalid args: expected text `text`");
    answer(clipboard_write_text(*text));
  } else if (command == "plugin:clipboard-manager|write_image") {
    const nlohmann::json* image = args.is_object() && args.contains("image") ? &args["image"] : nullptr;
    if (!image || !image->is_object() || !image->contains("rgba") || !(*image)["rgba"].is_string() ||
        !image->contains("width") || !(*image)["width"].is_number_integer() || !image->contains("height") ||
        !(*image)["height"].is_number_integer()) {
      return responder->reject("invalid args: expected `image` with `rgba`, `width` and `height`");
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode((*image)["rgba"].get_ref<const std::string&>().c_str(), &length);
    auto done = clipboard_write_image(std::string_view(reinterpret_cast<const char*>(bytes), length),
                                      (*image)["width"].get<long long>(), (*image)["height"].get<long long>());
    g_free(bytes);
    answer(done);
  } else if (command == "plugin:window|start_dragging") {
    if (entry.press_button == 0) return responder->reject("no mouse button is pressed");
    gtk_window_begin_move_drag(GTK_WINDOW(entry.window), static_cast<gint>(entry.press_button),
                               static_cast<gint>(entry.press_x_root), static_cast<gint>(entry.press_y_root),
                               entry.press_time);
    responder->resolve("null");
  } else if (command == "plugin:window|internal_toggle_maximize") {
    GtkWindow* window = GTK_WINDOW(entry.window);
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
    responder->resolve("null");
  } else {
    // Allowed facilities that live in the page's own script (events, images).
    responder->resolve("null");
  }
}

bool GtkDesktop::post_to_main_thread(std::function<void()> task) {
  if (!task) return false;
  run_on_main_thread(std::move(task));
  return true;
}

bool GtkDesktop::has_window(std::string_view label) { return windows_.find(label) != windows_.end(); }

namespace {
Error no_window(std::string_view label) { return fail("window not found: " + std::string(label)); }
}  // namespace

Result<bool> GtkDesktop::window_is_visible(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  return gtk_widget_get_visible(it->second->window) != FALSE;
}

Result<bool> GtkDesktop::window_is_focused(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  return gtk_window_is_active(GTK_WINDOW(it->second->window)) != FALSE;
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
  gtk_widget_show(it->second->window);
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
  guint32 time = keybinder_get_current_event_time();
  gtk_window_present_with_time(GTK_WINDOW(it->second->window), time ? time : GDK_CURRENT_TIME);
  gtk_widget_grab_focus(GTK_WIDGET(it->second->view));
  return {};
}

Result<void> GtkDesktop::window_set_always_on_top(std::string_view label, bool on_top) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return no_window(label);
  gtk_window_set_keep_above(GTK_WINDOW(it->second->window), on_top ? TRUE : FALSE);
  return {};
}

void GtkDesktop::emit_to_view(WebKitWebView* view, std::string_view event, const nlohmann::json& payload) {
  std::string script = "window.__KEMRIT_INTERNALS__ && window.__KEMRIT_INTERNALS__.emit(" +
                       dump_json(nlohmann::json(std::string(event))) + "," + dump_json(payload) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

Result<void> GtkDesktop::emit(std::string_view event, const nlohmann::json& payload) {
  for (auto& [label, entry] : windows_) {
    const char* uri = webkit_web_view_get_uri(entry->view);
    if (uri && is_own_origin(uri)) emit_to_view(entry->view, event, payload);
  }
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
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    return fail("global shortcuts need an X11 session");
  }
  if (bound_.contains(accel)) return {};
  auto handler = +[](const char* keystring, void* self) {
    static_cast<GtkDesktop*>(self)->on_shortcut_key(keystring);
  };
  if (!keybinder_bind(accel.c_str(), handler, this)) {
    return fail(accel + " is taken by another application or cannot be grabbed");
  }
  bound_.emplace(accel, shortcut);
  return {};
}

void GtkDesktop::on_shortcut_key(const std::string& accelerator) {
  auto it = bound_.find(accelerator);
  if (it == bound_.end() || !builder_.hooks.on_shortcut) return;
  app::Shortcut shortcut = it->second;
  builder_.hooks.on_shortcut(*this, shortcut, true);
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

Result<void> GtkDesktop::set_app_menu(const app::AppMenu& menu) {
  for (int kind = 0; kind < kActionCount; ++kind) {
    GSimpleAction* action = g_simple_action_new(kActions[kind].name, nullptr);
    g_simple_action_set_enabled(action, kActions[kind].available);
    auto* data = new ActionData{this, kind};
    g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer p) {
      auto* d = static_cast<ActionData*>(p);
      d->desktop->run_menu_action(d->kind);
    }), data, +[](gpointer p, GClosure*) { delete static_cast<ActionData*>(p); }, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(action));
    g_object_unref(action);
  }
  // Only keys the page never uses: Ctrl+C, Ctrl+K and the other editing keys
  // stay with the page and its web view.
  const gchar* quit[] = {"<Primary>q", nullptr};
  const gchar* close[] = {"<Primary>w", nullptr};
  const gchar* fullscreen[] = {"F11", nullptr};
  const gchar* minimize[] = {"<Primary>m", nullptr};
  gtk_application_set_accels_for_action(app_, "app.quit", quit);
  gtk_application_set_accels_for_action(app_, "app.close-window", close);
  gtk_application_set_accels_for_action(app_, "app.fullscreen", fullscreen);
  gtk_application_set_accels_for_action(app_, "app.minimize", minimize);

  GMenu* top = g_menu_new();
  for (const app::Submenu& sub : menu.submenus) {
    GMenu* submenu = g_menu_new();
    GMenu* section = g_menu_new();
    for (const app::MenuItem& item : sub.items) {
      if (item.kind == app::MenuItemKind::kSeparator) {
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        section = g_menu_new();
        continue;
      }
      ActionKind kind = action_of(item.kind);
      if (kind == kActionCount) return fail("unknown menu item " + item.text);
      std::string action = std::string("app.") + kActions[kind].name;
      g_menu_append(section, item.text.c_str(), action.c_str());
    }
    g_menu_append_section(submenu, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
    g_menu_append_submenu(top, sub.title.c_str(), G_MENU_MODEL(submenu));
    g_object_unref(submenu);
  }
  if (menu_model_) g_object_unref(menu_model_);
  menu_model_ = top;
  about_name_ = menu.about_name;
  about_version_ = menu.about_version;

  for (auto& [label, entry] : windows_) add_menu_bar(*entry);
  return {};
}

void GtkDesktop::add_menu_bar(WindowEntry& entry) {
  gtk_container_foreach(GTK_CONTAINER(entry.menu_box), +[](GtkWidget* w, gpointer) { gtk_widget_destroy(w); },
                        nullptr);
  GtkWidget* bar = gtk_menu_bar_new_from_model(G_MENU_MODEL(menu_model_));
  gtk_box_pack_start(GTK_BOX(entry.menu_box), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(entry.menu_box);
  // Keep the page at its configured size below the menu bar.
  int natural = 0;
  gtk_widget_get_preferred_height(bar, nullptr, &natural);
  const context::WindowSettings& ws = context_.settings.windows.front();
  gtk_window_resize(GTK_WINDOW(entry.window), ws.width, ws.height + natural);
}

void GtkDesktop::run_menu_action(int kind) {
  WindowEntry* entry = main_window();
  GtkWindow* window = entry ? GTK_WINDOW(entry->window) : nullptr;
  auto edit = [&](const char* command) {
    if (entry) webkit_web_view_execute_editing_command(entry->view, command);
  };
  switch (kind) {
    case kAbout:
      gtk_show_about_dialog(window, "program-name", about_name_.c_str(), "version", about_version_.c_str(),
                            nullptr);
      break;
    case kHide:
      if (window) gtk_widget_hide(GTK_WIDGET(window));
      break;
    case kQuit:
      g_application_quit(G_APPLICATION(app_));
      break;
    case kCloseWindow:
      if (window) gtk_window_close(window);
      break;
    case kUndo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case kRedo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case kCut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case kCopy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case kPaste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case kSelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case kToggleFullScreen:
      if (window) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
        if (full) gtk_window_unfullscreen(window); else gtk_window_fullscreen(window);
      }
      break;
    case kMinimize:
      if (window) gtk_window_iconify(window);
      break;
    case kZoom:
      if (window) {
        if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window); else gtk_window_maximize(window);
      }
      break;
    case kBringAllToFront:
      if (window) gtk_window_present(window);
      break;
    default:
      break;  // no Linux equivalent: the item is insensitive
  }
}

Result<std::unique_ptr<Application>> build_application(Builder builder, context::Context context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  g_set_prgname("kemrit");
  // The overlaid title bar takes no room; the window buttons float over the page.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
      ".kemrit-no-titlebar { min-height: 0; padding: 0; margin: 0; border: none; box-shadow: none; background: none; }"
      " .kemrit-window-buttons button { min-height: 20px; min-width: 20px; padding: 2px; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  if (GdkPixbuf* icon = app_icon_pixbuf()) {
    // The window's icon, and the About panel's.
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  keybinder_init();
  // In the default (cooked) mode Shift combinations bind but never fire.
  keybinder_set_use_cooked_accelerators(FALSE);
  return std::unique_ptr<Application>(new GtkDesktop(std::move(builder), std::move(context), automation_requested()));
}

}  // namespace kemrit::shell
