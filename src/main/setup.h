#pragma once
// The setup step of the desktop application and its helpers for the saved
// shortcut preset.
#include <optional>
#include <string>

#include "common/result.h"
#include "main/desktop_shell.h"
#include "main/dispatcher.h"

namespace kemrit::app {

// What the setup step needs from the fixed configuration.
struct SetupInfo {
  std::string product_name;  // "Kemrit"
  std::string version;       // "0.2.4"
};

// The text with Unicode white space removed at both ends; none stays none.
std::optional<std::string> trim_saved_preset(const std::optional<std::string>& text);
// Keeps the text only if it is exactly one of the four presets.
std::optional<std::string> is_supported_shortcut_preset(std::optional<std::string> text);
// The text, or "alt+space" for none.
std::string default_shortcut_preset(std::optional<std::string> text);

// Menu, data folder, database, built-in icon sets, AppState, saved shortcut;
// in that order, the first failing step ending it with its error. Runs once,
// on the main thread, after the window exists and before any page call.
// `app` is the command interface's handle over the same shell.
Result<void> setup_app(DesktopShell& shell, App& app, const SetupInfo& info);

}  // namespace kemrit::app
