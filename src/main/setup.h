#pragma once
// The setup step of the desktop application.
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

// Menu, data folder (rid of what a killed restore left), database, built-in
// icon sets, AppState, saved shortcut; in that order, the first failing step
// ending it with its error. Once the built-in sets are in, the page's
// start-up search is started on the pool. Runs once, on the main thread,
// after the window exists and before any page call. `app` is the command
// interface's handle over the same shell.
Result<void> setup_app(DesktopShell& shell, App& app, const SetupInfo& info);

}  // namespace kemrit::app
