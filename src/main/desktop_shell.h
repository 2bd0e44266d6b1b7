#pragma once
// What the setup step needs of the desktop shell beyond the command
// interface: installing the application menu.
#include "common/result.h"
#include "main/app_menu.h"
#include "main/shell.h"

namespace kemrit::app {

class DesktopShell : public Shell {
 public:
  // Installs `menu` as the application's main menu, replacing any before it.
  virtual Result<void> set_app_menu(const AppMenu& menu) = 0;
};

}  // namespace kemrit::app
