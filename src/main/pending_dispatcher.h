#pragma once
// Temporary stand-ins for the dispatcher and its command bodies, which
// another branch provides: only what the desktop start needs; removed when
// the real ones are merged.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "main/shell.h"

namespace kemrit::app {

struct AppState {
  std::string db_path;
};

void manage_app_state(AppState state);
const AppState* managed_app_state();

Result<std::filesystem::path> app_data_dir();
Result<void> apply_shortcut_preset(Shell& shell, std::string_view preset);
void on_global_shortcut(Shell& shell, const Shortcut& shortcut, bool pressed);
bool invoke_handler(Shell& shell, Call call);

}  // namespace kemrit::app
