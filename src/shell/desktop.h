#pragma once
// The GTK implementation of the desktop shell (internal to src/shell). The
// work is spread by job: desktop.cpp (start, event loop, setup),
// window.cpp (windows and their web views), bridge.cpp (the page's calls and
// the shell's facilities), menu.cpp (the application menu), shell_ops.cpp
// (what the command interface asks of the shell), facilities.cpp (dialogs,
// file writes, clipboard), dnd.cpp (drag and drop), serve.cpp (the page's
// files), second_start.cpp (later starts on the same data folder).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context/context.h"
#include "main/desktop_shell.h"
#include "shell/app.h"
#include "shell/owned.h"
#include "shell/policy.h"

namespace kemrit::shell {

// One web-view window and the state of its drag-and-drop and window drag.
struct WindowEntry {
  GtkWidget* window = nullptr;  // owned by GTK: destroyed with the window
  GtkWidget* overlay = nullptr;
  GtkWidget* menu_box = nullptr;  // the top of the window, where the menu bar goes
  WebKitWebView* view = nullptr;
  GObjectPtr<WebKitUserContentManager> content;
  // Last button press on the page, for moving the window from a drag region.
  guint press_button = 0;
  double press_x_root = 0;
  double press_y_root = 0;
  guint32 press_time = 0;
  // Files dragged over the page from outside.
  bool drop_hover = false;
  enum class Pending { kNone, kEnter, kDrop } pending = Pending::kNone;
  unsigned drop_generation = 0;
  int drop_x = 0;  // last pointer position of the drag over the page
  int drop_y = 0;
  // Where the window was last placed (for the "window moved" report).
  bool placed = false;
  int x = 0;
  int y = 0;
};

class GtkDesktop final : public app::DesktopShell, public Application {
 public:
  GtkDesktop(Builder builder, context::Context context, bool automation);
  ~GtkDesktop() override;

  int run() override;

  // app::Shell (shell_ops.cpp)
  bool post_to_main_thread(std::function<void()> task) override;
  bool has_window(std::string_view label) override;
  Result<bool> window_is_visible(std::string_view label) override;
  Result<bool> window_is_focused(std::string_view label) override;
  Result<void> window_hide(std::string_view label) override;
  Result<void> window_show(std::string_view label) override;
  Result<void> window_unminimize(std::string_view label) override;
  Result<void> window_set_focus(std::string_view label) override;
  Result<void> window_set_always_on_top(std::string_view label, bool on_top) override;
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override;
  Result<void> unregister_all_shortcuts() override;
  Result<void> register_shortcut(const app::Shortcut& shortcut) override;
  void start_file_drag(std::string_view window_label, const std::string& path) override;
  // app::DesktopShell (menu.cpp)
  Result<void> set_app_menu(const app::AppMenu& menu) override;

  // For the parts of this module.
  const context::Context& context() const { return context_; }
  const Hooks& hooks() const { return builder_.hooks; }
  const std::string& invoke_key() const { return builder_.invoke_key; }
  const std::string& csp() const { return csp_; }
  bool automation() const { return automation_; }
  WindowEntry* window_of_view(WebKitWebView* view);
  WindowEntry* main_window();
  std::string label_of_view(WebKitWebView* view);
  // window.cpp: a web-view window labelled `label`, replacing one of the same
  // label; its view loads the page.
  WebKitWebView* create_window(const std::string& label, bool automation_view);
  // bridge.cpp
  void on_script_message(WebKitWebView* view, JSCValue* message, WebKitScriptMessageReply* reply);
  void emit_to_view(WebKitWebView* view, std::string_view event, const nlohmann::json& payload);
  // menu.cpp
  void add_menu_bar(WindowEntry& entry);
  GtkApplication* gtk_app() const { return app_.get(); }
  const std::string& about_name() const { return about_name_; }
  const std::string& about_version() const { return about_version_; }
  PickedPaths& picked_paths() { return picked_; }
  const std::string& drag_path() const { return drag_path_; }

 private:
  void on_activate();
  void on_shortcut_key(const std::string& accelerator);
  // second_start.cpp: takes second starts on the builder's listener.
  void serve_second_starts();
  // The time of the user's action that a window operation answers: the
  // shortcut's key event while its handler runs, else the X server's time now
  // (a second start has no event of its own).
  guint32 action_time(GtkWidget* toplevel) const;
  std::unique_ptr<WindowEntry> make_view(bool automation_view);
  void forget_window(GtkWidget* window);

  Builder builder_;
  context::Context context_;
  bool automation_;
  GObjectPtr<GtkApplication> app_;
  GObjectPtr<WebKitWebContext> web_context_;
  std::string start_script_;
  std::string csp_;
  std::map<std::string, std::unique_ptr<WindowEntry>, std::less<>> windows_;
  std::unique_ptr<WindowEntry> prepared_main_;  // the main window's view, loading before the window exists
  std::map<std::string, app::Shortcut> bound_;  // accelerator -> shortcut
  guint32 shortcut_time_ = 0;                   // while a shortcut's handler runs
  GObjectPtr<GSocketService> second_starts_;
  PickedPaths picked_;
  std::string drag_path_;
  GObjectPtr<GMenu> menu_model_;
  std::string about_name_;
  std::string about_version_;
};

// desktop.cpp: runs `task` now when called on the main thread, else queues it
// to the event loop.
void run_on_main_thread(std::function<void()> task);
// The application's icon (window, About panel, drag image).
GObjectPtr<GdkPixbuf> app_icon_pixbuf();
// serve.cpp: the embedded web files through the URI scheme.
void register_scheme(GtkDesktop& desktop, WebKitWebContext* web_context);
// dnd.cpp: drops of files onto the page, and the drag of a file out of the window.
void connect_drop_handlers(GtkDesktop& desktop, WindowEntry& entry);
void begin_file_drag(GtkDesktop& desktop, WindowEntry& entry, const std::string& path);
// facilities.cpp: dialogs, file writes at picked paths, clipboard.
void run_dialog(GtkDesktop& desktop, WindowEntry& entry, bool save, const nlohmann::json& options,
                std::shared_ptr<app::Responder> responder);
Result<void> write_picked_file(PickedPaths& picked, const std::string& path, std::string_view bytes);
Result<void> clipboard_write_text(const std::string& text);
Result<void> clipboard_write_image(std::string_view rgba, long long width, long long height);

}  // namespace kemrit::shell
