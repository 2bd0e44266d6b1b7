/*
 * Keeps the desktop application's state in one process-wide slot, reads the saved shortcut preset,
 * registers the matching global shortcut, toggles the main window when it is pressed, and answers
 * two page calls. read_preset and apply_shortcut_preset recognise the same preset names, "off"
 * being the one that registers nothing.
 */
#include "main/pending_dispatcher.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/text.h"

namespace kemrit::app {
namespace {

// Empty until manage_app_state is first called, so managed_app_state returns null before then.
std::optional<AppState> g_state;

// Every failure (no home folder, a missing or unreadable file, unknown text) gives "alt+space";
// the text is trimmed first, so "off\n" is accepted.
std::string read_preset() {
  auto folder = app_data_dir();
  if (!folder) return "alt+space";
  std::ifstream in(*folder / "shortcut.txt", std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text(text::trim(buffer.str()));
  for (const char* preset : {"alt+space", "alt+i", "cmd+shift+i", "off"}) {
    if (text == preset) return text;
  }
  return "alt+space";
}

}  // namespace

void manage_app_state(AppState state) { g_state = std::move(state); }
const AppState* managed_app_state() { return g_state ? &*g_state : nullptr; }

Result<std::filesystem::path> app_data_dir() {
  std::filesystem::path home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    home = pw->pw_dir;
  } else {
    return fail("No home directory found");
  }
  return home / "Library" / "Application Support" / "dev.vellox.desktop";
}

// All shortcuts are dropped before the preset is read, so "off" or any unknown preset leaves none
// registered and still succeeds.
Result<void> apply_shortcut_preset(Shell& shell, std::string_view preset) {
  (void)shell.unregister_all_shortcuts();
  Shortcut shortcut;
  if (preset == "alt+space") {
    shortcut = {.alt = true, .code = "Space"};
  } else if (preset == "alt+i") {
    shortcut = {.alt = true, .code = "KeyI"};
  } else if (preset == "cmd+shift+i") {
    shortcut = {.super = true, .shift = true, .code = "KeyI"};
  } else {
    return {};
  }
  if (auto done = shell.register_shortcut(shortcut); !done) return fail("快捷键注册失败：" + done.error());
  return {};
}

void on_global_shortcut(Shell& shell, const Shortcut&, bool pressed) {
  // Released events are ignored. A shown and focused window is hidden; a hidden, minimised or
  // unfocused one is restored, focused and told to focus its search. A failed visibility or focus
  // query counts as false.
  if (!pressed || !shell.has_window("main")) return;
  bool visible = shell.window_is_visible("main").value_or(false);
  bool focused = visible && shell.window_is_focused("main").value_or(false);
  if (visible && focused) {
    (void)shell.window_hide("main");
    return;
  }
  (void)shell.window_unminimize("main");
  (void)shell.window_show("main");
  (void)shell.window_set_focus("main");
  (void)shell.emit("focus-search", nullptr);
}

bool invoke_handler(Shell& shell, Call call) {
  if (call.name == "get_global_shortcut") {
    // The preset goes out as a JSON string, e.g. alt+i becomes "alt+i" with its quotes.
    call.responder->resolve(nlohmann::json(read_preset()).dump());
    return true;
  }
  if (call.name == "hide_main_window") {
    if (shell.has_window("main")) (void)shell.window_hide("main");
    call.responder->resolve("null");
    return true;
  }
  // Any other call name gets false and its responder is left untouched.
  return false;
}

}  // namespace kemrit::app
