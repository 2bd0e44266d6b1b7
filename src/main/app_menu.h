#pragma once
// The application menu as data: the setup step builds it, the desktop shell
// turns it into the toolkit's menu. Each item is a predefined kind that
// performs its standard action itself; the program attaches no handler.
#include <cstddef>
#include <string>
#include <vector>

namespace kemrit::app {

enum class MenuItemKind {
  kSeparator,
  kAbout,
  kServices,
  kHide,
  kHideOthers,
  kShowAll,
  kQuit,
  kCloseWindow,
  kUndo,
  kRedo,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kToggleFullScreen,
  kMinimize,
  kZoom,
  kBringAllToFront,
};

struct MenuItem {
  MenuItemKind kind;
  std::string text;  // empty for a separator
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};

struct AppMenu {
  std::vector<Submenu> submenus;
  std::size_t windows_menu = 0;  // index of the windows menu
  std::size_t help_menu = 0;     // index of the help menu
  std::string about_name;        // About metadata: name and version text
  std::string about_version;
};

// The menu with its exact texts, About carrying the product name and `version`.
AppMenu build_app_menu(const std::string& product_name, const std::string& version);

}  // namespace kemrit::app
