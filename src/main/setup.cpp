#include "main/setup.h"

#include <filesystem>
#include <iostream>
#include <string_view>

#include "common/app_names.h"
#include "main/commands.h"
#include "main/dispatcher.h"
#include "main/paths.h"
#include "store/backup.h"
#include "store/db.h"
#include "store/install.h"

namespace kemrit::app {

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
  // The page asks for its first grid while it is still loading: the answer
  // is worked out meanwhile, on the pool.
  warm_first_search(app, db_path);
  app.manage(AppState{db_path});

  const std::string preset = saved_shortcut_preset(*folder);
  if (auto applied = apply_shortcut_preset(app, preset); !applied) {
    // A shortcut that cannot be registered never stops the start.
    std::cerr << "全局快捷键 " << preset << " 注册失败: " << applied.error() << '\n';
  }
  return {};
}

}  // namespace kemrit::app
