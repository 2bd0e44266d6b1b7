/*
 * Builds the fixed application menu as six submenus in order: product, File, Edit, View, Window
 * and Help. The product name goes into the About, Hide and Quit texts and into the About metadata.
 */
#include "main/app_menu.h"

namespace kemrit::app {

AppMenu build_app_menu(const std::string& product_name, const std::string& version) {
  using K = MenuItemKind;
  // One separator value, copied into every place it appears.
  const MenuItem separator{K::kSeparator, ""};
  AppMenu menu;
  menu.submenus = {
      {product_name,
       {{K::kAbout, "关于" + product_name},
        separator,
        {K::kServices, "服务"},
        separator,
        {K::kHide, "隐藏" + product_name},
        {K::kHideOthers, "隐藏其他应用"},
        {K::kShowAll, "显示全部"},
        separator,
        {K::kQuit, "退出" + product_name}}},
      {"文件", {{K::kCloseWindow, "关闭窗口"}}},
      {"编辑",
       {{K::kUndo, "撤销"},
        {K::kRedo, "重做"},
        separator,
        {K::kCut, "剪切"},
        {K::kCopy, "复制"},
        {K::kPaste, "粘贴"},
        {K::kSelectAll, "全选"}}},
      {"视图", {{K::kToggleFullScreen, "切换全屏"}}},
      {"窗口", {{K::kMinimize, "最小化"}, {K::kZoom, "缩放窗口"}, {K::kBringAllToFront, "前置所有窗口"}}},
      {"帮助", {{K::kAbout, "关于" + product_name}}},
  };
  // These indices point into `submenus` and depend on the order above: 4 is 窗口 and 5 is 帮助.
  // Reordering the submenus means changing these too.
  menu.windows_menu = 4;
  menu.help_menu = 5;
  menu.about_name = product_name;
  menu.about_version = version;
  return menu;
}

}  // namespace kemrit::app
