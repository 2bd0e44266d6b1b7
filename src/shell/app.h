#pragma once
// Kemrit's desktop shell on GTK 3 and WebKitGTK: one window with the embedded
// page, the page's bridge to the native commands, the shell facilities the
// page uses (dialogs, file writes at picked paths, clipboard, file drops,
// window dragging), the application menu, the global shortcut and the native
// drag of a file.
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "context/context.h"
#include "main/desktop_shell.h"

namespace kemrit::shell {

// The program's hooks, all called on the main thread.
struct Hooks {
  // Runs once when the event loop is ready, after the window "main" exists.
  std::function<Result<void>(app::DesktopShell&)> setup;
  // Every call of the page that names no shell facility; false = not handled.
  std::function<bool(app::DesktopShell&, app::Call)> invoke;
  // Every pressed event of a registered global shortcut.
  std::function<void(app::DesktopShell&, const app::Shortcut&, bool pressed)> on_shortcut;
  // A later start of the application on the same data folder asked to see
  // the window.
  std::function<void(app::DesktopShell&)> on_second_start;
};

struct Builder {
  Hooks hooks;
  std::string invoke_key;  // fresh per start; the page's calls must carry it
  std::string site_root;   // the product site the page's links lead to
  // The listening socket of the data folder's claim (main/instance.h), or -1;
  // the shell owns it from then on and takes second starts on it once the
  // setup step is done.
  int second_start_listener = -1;
};

// A builder with a fresh invoke key from the system's entropy source.
Result<Builder> make_builder();

class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop; returns its exit status.
  virtual int run() = 0;
};

// Opens the display (once; later calls only report it); fails without one.
Result<void> open_display();

// Opens the display and prepares the application; fails without a display.
Result<std::unique_ptr<Application>> build_application(Builder builder, context::Context context);

}  // namespace kemrit::shell
