#pragma once
// The public entry of the command interface, for the desktop shell.
//
//   kemrit::app::App& app = kemrit::app::desktop_app(shell);  // at start, before any database use
//   app.manage(kemrit::app::AppState{data_dir / "icons.sqlite"});  // in the setup step
//   kemrit::app::apply_shortcut_preset(app, preset);  // setup step and set_global_shortcut
//   bool handled = kemrit::app::invoke_handler(app, std::move(call));
//       // every call of the page that names no plug-in; on false the shell
//       // rejects it with "Command {} not found"
//   kemrit::app::on_global_shortcut(app, shortcut, ShortcutState::pressed);
//       // every event of a registered global shortcut
//   kemrit::app::show_main_window(app);  // a second start on the same data folder
//
// The data folder is app_data_dir() of main/paths.h; the preset saved there
// is saved_shortcut_preset(folder) below (white space trimmed, "alt+space"
// for anything else).
//
// All of these run on the shell's main thread. invoke_handler never waits: a
// synchronous command answers before it returns, an asynchronous one later,
// from the run time, through Shell::post_to_main_thread. Each call is
// answered exactly once.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "main/first_search.h"
#include "main/runtime.h"
#include "main/shell.h"

namespace kemrit::app {

// The one managed state of the desktop application: where the database is.
struct AppState {
  std::filesystem::path db_path;
};

// The application handle the commands reach the shell, the run time and the
// managed state through. It must outlive every call it handled.
class App {
 public:
  // Uses the process's run time.
  explicit App(Shell& shell);
  // Owns a run time of its own (tests and tools); waits for its calls to end
  // when destroyed.
  App(Shell& shell, Runtime::Options options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Shell& shell() { return shell_; }
  Runtime& runtime() { return *runtime_; }

  // Registers the state; only the first registration counts (false after).
  bool manage(AppState state);
  // The registered state, or null before the setup step registered it.
  const AppState* state() const { return state_.load(std::memory_order_acquire); }

  // The page's start-up search, worked out ahead by the setup step.
  FirstSearch& first_search() { return first_search_; }

 private:
  Shell& shell_;
  std::unique_ptr<Runtime> own_runtime_;
  Runtime* runtime_;
  std::unique_ptr<AppState> state_owner_;
  std::atomic<const AppState*> state_{nullptr};
  FirstSearch first_search_;
};

// The process's one App over the desktop shell, made by the first call (on
// the main thread) with the process's run time; later calls return it. Make
// it before the setup step opens the database: the run time's process
// settings for concurrent jobs (tune_process_for_jobs) need that.
App& desktop_app(Shell& shell);

// Hands one call of the page to its command. False: no command has this name
// (the call is left unanswered for the shell to reject).
bool invoke_handler(App& app, Call call);

// The global-shortcut handler: a press shows and focuses the main window (and
// sends "focus-search"), or hides it when it is visible and focused.
void on_global_shortcut(App& app, const Shortcut& shortcut, ShortcutState state);

// A second start of the application on the same data folder: the main window
// is unminimised, shown and given the focus, as the shortcut brings it forward
// but without "focus-search", which is the shortcut's alone.
void show_main_window(App& app);

// Replaces every registered global shortcut by the preset's ("alt+space",
// "alt+i", "cmd+shift+i"; "off" and anything else register nothing).
Result<void> apply_shortcut_preset(App& app, std::string_view preset);

// True for exactly one of the four presets, byte for byte.
bool is_shortcut_preset(std::string_view text);

// The steps from the text of shortcut.txt to a preset: the text with Unicode
// white space removed at both ends (none stays none); the text only if it is
// exactly one of the four presets; the text, or "alt+space" for none.
std::optional<std::string> trim_saved_preset(const std::optional<std::string>& text);
std::optional<std::string> is_supported_shortcut_preset(std::optional<std::string> text);
std::string default_shortcut_preset(std::optional<std::string> text);

// The preset saved in `data_dir`/shortcut.txt by those three steps; a file
// that is missing, unreadable, not a regular file, over 4 KiB or not UTF-8
// counts as no text.
std::string saved_shortcut_preset(const std::filesystem::path& data_dir);

}  // namespace kemrit::app
