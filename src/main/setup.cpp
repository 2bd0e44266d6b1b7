#include "main/setup.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "common/app_names.h"
#include "main/dispatcher.h"
#include "main/paths.h"
#include "store/backup.h"
#include "store/db.h"
#include "store/install.h"

namespace kemrit::app {
namespace {

Result<void> create_data_folder(const std::filesystem::path& folder) {
  // 0777 before the file-creation mask, as mkdir -p does.
  std::error_code ec;
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
      ec = std::error_code(errno, std::generic_category());
      return fail(partial.string() + ": " + ec.message());
    }
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    return fail(folder.string() + ": " + (ec ? ec.message() : std::string("Not a directory")));
  }
  return {};
}

}  // namespace

Result<void> setup_app(DesktopShell& shell, App& app, const SetupInfo& info) {
  if (auto menu = shell.set_app_menu(build_app_menu(info.product_name, info.version)); !menu) {
    return fail(menu.error());
  }
  auto folder = app_data_dir();
  if (!folder) return fail(folder.error());
  if (auto created = create_data_folder(*folder); !created) return created;

  std::string db_path = (*folder / kDatabaseFileName).string();
  store::remove_restore_leftovers(db_path);
  if (auto ready = store::init_db(db_path); !ready) return fail(ready.error());
  if (auto seeded = store::seed_builtin_libraries(db_path); !seeded) return fail(seeded.error());
  app.manage(AppState{db_path});

  const std::string preset = saved_shortcut_preset(*folder);
  if (auto applied = apply_shortcut_preset(app, preset); !applied) {
    // A shortcut that cannot be registered never stops the start.
    std::cerr << "全局快捷键 " << preset << " 注册失败: " << applied.error() << '\n';
  }
  return {};
}

}  // namespace kemrit::app
