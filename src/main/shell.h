#pragma once
// What the command dispatcher and the command bodies need of the desktop
// shell. The GTK shell (src/shell) implements it; tests and the headless
// command driver use stand-ins, so every command runs without a window.
//
// Threads: the shell delivers every call of the page on its main thread; the
// dispatcher hands every answer back to the main thread (post_to_main_thread)
// before it calls the responder. Window, shortcut and drag operations are
// called on the main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace kemrit::app {

// Settles one pending call of the page. Exactly one of the two is called,
// once, on the main thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json_text) = 0;  // one compact JSON text
  virtual void reject(std::string error_text) = 0;
};

// One call of the page, as the shell hands it over.
struct Call {
  std::string name;
  nlohmann::json args;       // the value the page passed (not always an object)
  std::string window_label;  // the calling web-view window ("main"); empty if none
  std::shared_ptr<Responder> responder;
};

// A global shortcut: modifiers and a key as a UI Events code ("Space", "KeyI").
struct Shortcut {
  bool alt = false;
  bool super = false;  // Command on a Mac keyboard
  bool shift = false;
  std::string code;
};

enum class ShortcutState { pressed, released };

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs `task` on the main thread: at once when called there, else queued to
  // the event loop. False when the hand-over is impossible.
  virtual bool post_to_main_thread(std::function<void()> task) = 0;

  // Web-view windows by label ("main").
  virtual bool has_window(std::string_view label) = 0;
  virtual Result<bool> window_is_visible(std::string_view label) = 0;
  virtual Result<bool> window_is_focused(std::string_view label) = 0;
  virtual Result<void> window_hide(std::string_view label) = 0;
  virtual Result<void> window_show(std::string_view label) = 0;
  virtual Result<void> window_unminimize(std::string_view label) = 0;
  virtual Result<void> window_set_focus(std::string_view label) = 0;
  virtual Result<void> window_set_always_on_top(std::string_view label, bool on_top) = 0;

  // Sends an event to every listener of the page.
  virtual Result<void> emit(std::string_view event, const nlohmann::json& payload) = 0;

  // The global-shortcut facility. Its pressed events reach on_global_shortcut.
  virtual Result<void> unregister_all_shortcuts() = 0;
  virtual Result<void> register_shortcut(const Shortcut& shortcut) = 0;

  // Starts a native drag of one file out of the window. Failures are the
  // shell's to report (on standard error); nothing reaches the page.
  virtual void start_file_drag(std::string_view window_label, const std::string& path) = 0;
};

}  // namespace kemrit::app
