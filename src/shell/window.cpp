// The windows: each web view with the shell's start-up script, its policy
// (the page never leaves its origin), and the window around it with the
// overlaid title bar and its buttons.
#include <filesystem>
#include <string>

#include "common/app_names.h"
#include "shell/desktop.h"
#include "shell/reports.h"

namespace kemrit::shell {
namespace {

// The detail of the "script-message-with-reply-received::kemrit" signal in make_view has to match
// this name, or no message reaches on_script_message.
constexpr const char* kHandlerName = "kemrit";

// Returns TRUE for the three decision types it settles itself and FALSE for the rest, which WebKit
// then handles in its own way.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A null URI becomes empty, which is not the own origin, so it is refused.
      std::string_view target = uri ? uri : "";
      // The page never leaves its own origin: links inside icons, dropped
      // files and scripts cannot load a foreign page that could call commands.
      if (is_own_origin(target) || target == "about:blank") {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
        report("navigation refused");
      }
      return TRUE;
    }
    // New-window requests are refused. Together with on_create returning null and window opening
    // turned off in the settings, this means a page never gets a second view.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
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
    // Returning FALSE leaves any other decision to WebKit's default handling.
    default: return FALSE;
  }
}

// WebKit composites its layers through GL. Without a GPU render node that GL
// is emulated on the CPU, and painting straight on the CPU is far cheaper:
// scrolling the grid draws over twice as many frames a second.
WebKitHardwareAccelerationPolicy acceleration_policy() {
  // Static, so /dev/dri is scanned once per process and every view gets the same policy. The
  // error_code overloads mean a missing or unreadable /dev/dri ends the loop and counts as no GPU,
  // with no exception thrown.
  static const bool gpu = [] {
    std::error_code error;
    for (std::filesystem::directory_iterator node("/dev/dri", error), end; !error && node != end;
         node.increment(error)) {
      // Only entries whose names begin with "renderD" count; other device nodes there are ignored.
      if (node->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
  }();
  return gpu ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

// Returning null tells WebKit that no view was created for the request.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Keeps the button, root coordinates and time of the latest press in the window's entry. A view
// that is not yet in windows_, such as the prepared main view before create_window, finds no entry
// and is skipped. Returning FALSE lets the page still get the press.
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

// The buttons that float over the page's top-left corner.
struct TitleButton {
  const char* icon;
  const char* tooltip;
  // A plain function pointer, so the captureless lambdas below convert to it and it can be stored
  // as object data on the button.
  void (*act)(GtkWindow*);
};

// Packed from the left in this order: close, minimize, then maximize, which toggles.
constexpr TitleButton kTitleButtons[] = {
    {"window-close-symbolic", "关闭窗口", [](GtkWindow* w) { gtk_window_close(w); }},
    {"window-minimize-symbolic", "最小化", [](GtkWindow* w) { gtk_window_iconify(w); }},
    {"window-maximize-symbolic", "缩放窗口",
     [](GtkWindow* w) {
       // The third button toggles: a maximized window is restored, any other one is maximized.
       if (gtk_window_is_maximized(w)) {
         gtk_window_unmaximize(w);
       } else {
         gtk_window_maximize(w);
       }
     }},
};

GtkWidget* title_buttons(GtkWindow* window) {
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_halign(buttons, GTK_ALIGN_START);
  gtk_widget_set_valign(buttons, GTK_ALIGN_START);
  // Three 22 px buttons from 6 px end well before the page's 84 px inset, level with its title-bar buttons.
  gtk_widget_set_margin_start(buttons, 6);
  gtk_widget_set_margin_top(buttons, 12);
  gtk_style_context_add_class(gtk_widget_get_style_context(buttons), "kemrit-window-buttons");
  for (const TitleButton& b : kTitleButtons) {
    GtkWidget* button = gtk_button_new_from_icon_name(b.icon, GTK_ICON_SIZE_MENU);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    // Not focusable, so a click does not take the keyboard focus from the web view.
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_tooltip_text(button, b.tooltip);
    // The "titlebutton" class lets the theme style these like the buttons of a window's own title
    // bar.
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "titlebutton");
    // Storing the action on the button lets one captureless click callback serve every button,
    // with the window passed as the signal's user data.
    g_object_set_data(G_OBJECT(button), "kemrit-act", reinterpret_cast<gpointer>(b.act));
    auto clicked = +[](GtkButton* button, gpointer window) {
      auto act = reinterpret_cast<void (*)(GtkWindow*)>(g_object_get_data(G_OBJECT(button), "kemrit-act"));
      act(GTK_WINDOW(window));
    };
    g_signal_connect(button, "clicked", G_CALLBACK(clicked), window);
    gtk_box_pack_start(GTK_BOX(buttons), button, FALSE, FALSE, 0);
  }
  return buttons;
}

// The window's moments for the tests and the start-up benchmark.
void connect_reports(WindowEntry& entry, bool automation_view) {
  // One callback serves both map and unmap, telling them apart by event type. The user data is
  // non-null only for an automation view, and it is read only as that flag.
  auto mapped = +[](GtkWidget*, GdkEvent* event, gpointer automation) -> gboolean {
    report(event->type == GDK_MAP ? "window mapped" : "window unmapped", automation != nullptr);
    return FALSE;
  };
  gpointer automation = automation_view ? entry.window : nullptr;
  g_signal_connect(entry.window, "map-event", G_CALLBACK(mapped), automation);
  g_signal_connect(entry.window, "unmap-event", G_CALLBACK(mapped), automation);
  auto focused = +[](GtkWidget*, GdkEvent*, gpointer automation) -> gboolean {
    report("window focused", automation != nullptr);
    return FALSE;
  };
  g_signal_connect(entry.window, "focus-in-event", G_CALLBACK(focused), automation);
  // The first configure event only records the position. After that, "window moved" is reported
  // only when x or y changes: from (100,80), a resize at (100,80) reports nothing, while (120,80)
  // reports a move.
  auto configured = +[](GtkWidget*, GdkEventConfigure* event, gpointer data) -> gboolean {
    auto* entry = static_cast<WindowEntry*>(data);
    if (entry->placed && (entry->x != event->x || entry->y != event->y)) report("window moved");
    entry->placed = true;
    entry->x = event->x;
    entry->y = event->y;
    return FALSE;
  };
  // The entry's address stays fixed after create_window moves it into windows_, because the map
  // holds it through a unique_ptr.
  g_signal_connect(entry.window, "configure-event", G_CALLBACK(configured), &entry);
}

}  // namespace

// Builds a view with its content manager, start-up script, settings and signals, but with no
// window yet; create_window puts it in a window or takes the prepared main view instead.
std::unique_ptr<WindowEntry> GtkDesktop::make_view(bool automation_view) {
  auto entry = std::make_unique<WindowEntry>();

  entry->content.reset(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(entry->content.get(), kHandlerName, nullptr);
  // The script is injected only into the top frame of pages under the own origin, at document
  // start, before the page's own scripts run.
  const gchar* allow[] = {"kemrit://localhost/*", nullptr};
  UserScriptPtr script(webkit_user_script_new(start_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(entry->content.get(), script.get());

  // Developer extras and console output follow the desktop-wide automation_ flag, not
  // automation_view, so every view of an automation run gets them.
  GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings(
      "enable-developer-extras", automation_ ? TRUE : FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-write-console-messages-to-stdout", automation_ ? TRUE : FALSE, "hardware-acceleration-policy",
      acceleration_policy(), nullptr));
  // Built with g_object_new because the web context and the automation flag are construct-only
  // properties of the view.
  entry->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                             "user-content-manager", entry->content.get(), "settings", settings.get(),
                                             "is-controlled-by-automation", automation_view ? TRUE : FALSE, nullptr));

  using Sender = std::pair<GtkDesktop*, WebKitWebView*>;
  // Each connection gets its own heap Sender naming the view. The closure's destroy notify deletes
  // it when the handler goes. Returning TRUE means the message was handled, and on_script_message
  // is left to answer the reply.
  auto message = +[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* sender = static_cast<Sender*>(data);
    sender->first->on_script_message(sender->second, value, reply);
    return TRUE;
  };
  g_signal_connect_data(
      entry->content.get(), "script-message-with-reply-received::kemrit", G_CALLBACK(message),
      new Sender(this, entry->view), +[](gpointer p, GClosure*) { delete static_cast<Sender*>(p); }, GConnectFlags(0));
  g_signal_connect(entry->view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(entry->view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(entry->view, "button-press-event", G_CALLBACK(on_button_press), this);
  // The load handler is connected only when reports are requested. It reports only finished loads
  // under the own origin, marked as automation by the view's own flag.
  if (reports_requested()) {
    auto loaded = +[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
      const char* uri = webkit_web_view_get_uri(view);
      if (event == WEBKIT_LOAD_FINISHED && uri && is_own_origin(uri)) {
        report("page ready", webkit_web_view_is_controlled_by_automation(view));
      }
    };
    g_signal_connect(entry->view, "load-changed", G_CALLBACK(loaded), nullptr);
  }
  return entry;
}

WebKitWebView* GtkDesktop::create_window(const std::string& label, bool automation_view) {
  // Every window takes the first configured window's settings, so settings.windows must not be
  // empty.
  const context::WindowSettings& ws = context_.settings.windows.front();
  std::unique_ptr<WindowEntry> entry;
  bool loading = false;
  // Only a non-automation window takes over the prepared main view, which is already loading its
  // page; every other window builds a fresh view and loads it below.
  if (!automation_view && prepared_main_) {
    entry = std::move(prepared_main_);
    loading = true;
  } else {
    entry = make_view(automation_view);
  }

  entry->window = gtk_application_window_new(app_.get());
  GtkWindow* window = GTK_WINDOW(entry->window);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
  gtk_window_set_title(window, ws.title.c_str());
  gtk_window_set_default_size(window, ws.width, ws.height);
  gtk_window_set_keep_above(window, ws.always_on_top);

  // The title bar is overlaid: no system title bar, the page draws its own
  // (with a drag region) and the window buttons float over its top-left corner.
  if (ws.overlay_title_bar) {
    // An empty box set as the title bar replaces the system title bar, leaving the page to draw
    // its own.
    GtkWidget* no_titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(no_titlebar), "kemrit-no-titlebar");
    gtk_window_set_titlebar(window, no_titlebar);
  }
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The menu box sits above the overlay and stays empty unless a menu model exists.
  entry->menu_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  entry->overlay = gtk_overlay_new();
  // The minimum size is set on the page's overlay, so the column and window around it cannot
  // shrink below it.
  gtk_widget_set_size_request(entry->overlay, ws.min_width, ws.min_height);
  gtk_container_add(GTK_CONTAINER(entry->overlay), GTK_WIDGET(entry->view));
  if (ws.overlay_title_bar) gtk_overlay_add_overlay(GTK_OVERLAY(entry->overlay), title_buttons(window));
  gtk_box_pack_start(GTK_BOX(column), entry->menu_box, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), entry->overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  if (menu_model_) add_menu_bar(*entry);

  if (ws.accepts_file_drops) connect_drop_handlers(*this, *entry);
  if (reports_requested()) connect_reports(*entry, automation_view);
  // The emission hook of report_dialogs_and_menus skips windows with this mark, since these report
  // through connect_reports instead.
  g_object_set_data(G_OBJECT(entry->window), "kemrit-web-view-window", GINT_TO_POINTER(1));

  // A page (or an automation client) closing itself closes its window.
  auto closed = +[](WebKitWebView* view, gpointer) { gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view))); };
  // A page closing itself destroys its toplevel, whose destroy handler then removes the entry
  // through forget_window.
  g_signal_connect(entry->view, "close", G_CALLBACK(closed), nullptr);
  auto destroyed = +[](GtkWidget* widget, gpointer self) { static_cast<GtkDesktop*>(self)->forget_window(widget); };
  g_signal_connect(entry->window, "destroy", G_CALLBACK(destroyed), this);

  WebKitWebView* view = entry->view;
  GtkWidget* old_window = nullptr;
  // The old entry is erased first because emplace never replaces an existing key.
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

void GtkDesktop::forget_window(GtkWidget* window) {
  // Matching by window rather than by label keeps a label that a newer window has already taken
  // over.
  std::erase_if(windows_, [window](const auto& labelled) { return labelled.second->window == window; });
}

// A linear search over windows_; a view not placed in any window gives null.
WindowEntry* GtkDesktop::window_of_view(WebKitWebView* view) {
  for (auto& [label, entry] : windows_) {
    if (entry->view == view) return entry.get();
  }
  return nullptr;
}

// Gives an empty string for a view that is in no window.
std::string GtkDesktop::label_of_view(WebKitWebView* view) {
  for (auto& [label, entry] : windows_) {
    if (entry->view == view) return label;
  }
  return "";
}

// Null before the main window is created and after it is destroyed.
WindowEntry* GtkDesktop::main_window() {
  auto it = windows_.find(kMainWindowLabel);
  return it == windows_.end() ? nullptr : it->second.get();
}

}  // namespace kemrit::shell
