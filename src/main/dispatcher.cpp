#include "main/dispatcher.h"

#include <array>
#include <vector>

#include "main/commands.h"

namespace kemrit::app {

namespace {

enum class Kind {
  sync,   // runs inside the dispatcher on the main thread and answers at once
  async,  // a task of its own on the run time
};

// Whether a command may write the database: one that may makes the answer
// of the page's start-up search worked out ahead unusable (first_search.h).
enum class Access { reads, writes };

struct Command {
  std::string_view name;
  Kind kind;
  Access access;
  void (*body)(Task&);
};

// Every command the page can call. A new command is one row here and its body.
constexpr Command kCommands[] = {
    {"libraries", Kind::async, Access::reads, commands::libraries},
    {"search", Kind::async, Access::reads, commands::search},
    {"favorite", Kind::async, Access::writes, commands::favorite},
    {"similar_icons", Kind::async, Access::reads, commands::similar_icons},
    {"record_library_use", Kind::async, Access::writes, commands::record_library_use},
    {"library_usage", Kind::async, Access::reads, commands::library_usage},
    {"remove_library", Kind::async, Access::writes, commands::remove_library},
    {"restore_library", Kind::async, Access::writes, commands::restore_library},
    {"removed_libraries", Kind::async, Access::reads, commands::removed_libraries},
    {"removed_library_preview", Kind::async, Access::reads, commands::removed_library_preview},
    {"purge_library", Kind::async, Access::writes, commands::purge_library},
    {"rename_library", Kind::async, Access::writes, commands::rename_library},
    {"icon_aliases", Kind::async, Access::reads, commands::icon_aliases},
    {"set_icon_aliases", Kind::async, Access::writes, commands::set_icon_aliases},
    {"record_recent_icon", Kind::async, Access::writes, commands::record_recent_icon},
    {"recent_icons", Kind::async, Access::reads, commands::recent_icons},
    {"remove_recent_icon", Kind::async, Access::writes, commands::remove_recent_icon},
    {"clear_recent_icons", Kind::async, Access::writes, commands::clear_recent_icons},
    {"illustration_favorites", Kind::async, Access::reads, commands::illustration_favorites},
    {"illustration_favorite", Kind::async, Access::writes, commands::illustration_favorite},
    {"imported_illustrations", Kind::async, Access::reads, commands::imported_illustrations},
    {"import_illustrations", Kind::async, Access::writes, commands::import_illustrations},
    {"remove_illustration", Kind::async, Access::writes, commands::remove_illustration},
    {"restore_illustration", Kind::async, Access::writes, commands::restore_illustration},
    {"purge_illustration", Kind::async, Access::writes, commands::purge_illustration},
    {"hidden_illustrations", Kind::async, Access::reads, commands::hidden_illustrations},
    {"restore_hidden_illustrations", Kind::async, Access::writes, commands::restore_hidden_illustrations},
    {"trashed_illustrations", Kind::async, Access::reads, commands::trashed_illustrations},
    {"project_list", Kind::async, Access::reads, commands::project_list},
    {"project_create", Kind::async, Access::writes, commands::project_create},
    {"project_assets", Kind::async, Access::reads, commands::project_assets},
    {"project_add", Kind::async, Access::writes, commands::project_add},
    {"project_delete", Kind::async, Access::writes, commands::project_delete},
    {"project_rename", Kind::async, Access::writes, commands::project_rename},
    {"project_remove", Kind::async, Access::writes, commands::project_remove},
    {"import_custom_icons", Kind::async, Access::writes, commands::import_custom_icons},
    {"scan_svg_paths", Kind::async, Access::reads, commands::scan_svg_paths},
    {"export_backup", Kind::async, Access::reads, commands::export_backup},
    {"restore_backup", Kind::async, Access::writes, commands::restore_backup},
    {"save_app_prefs", Kind::async, Access::writes, commands::save_app_prefs},
    {"load_app_prefs", Kind::async, Access::reads, commands::load_app_prefs},
    {"install", Kind::async, Access::writes, commands::install},
    {"check_app_update", Kind::async, Access::reads, commands::check_app_update},
    {"check_library_update", Kind::async, Access::reads, commands::check_library_update},
    {"library_logo", Kind::async, Access::reads, commands::library_logo},
    {"catalog", Kind::async, Access::reads, commands::catalog},
    {"start_svg_drag", Kind::sync, Access::reads, commands::start_svg_drag},
    {"get_global_shortcut", Kind::sync, Access::reads, commands::get_global_shortcut},
    {"set_global_shortcut", Kind::sync, Access::reads, commands::set_global_shortcut},
    {"open_external_url", Kind::sync, Access::reads, commands::open_external_url},
    {"set_always_on_top", Kind::sync, Access::reads, commands::set_always_on_top},
    {"hide_main_window", Kind::sync, Access::reads, commands::hide_main_window},
};

constexpr std::size_t kMinNameLength = 6;
constexpr std::size_t kMaxNameLength = 28;

// The names grouped by length, so a name is compared only with names as long
// as itself.
using Index = std::array<std::vector<const Command*>, kMaxNameLength + 1>;

const Index& index_by_length() {
  static const Index index = [] {
    Index built;
    for (const Command& command : kCommands) built[command.name.size()].push_back(&command);
    return built;
  }();
  return index;
}

constexpr bool names_fit() {
  for (const Command& command : kCommands) {
    if (command.name.size() < kMinNameLength || command.name.size() > kMaxNameLength) return false;
    for (const Command& other : kCommands) {
      if (&other != &command && other.name == command.name) return false;
    }
  }
  return true;
}
static_assert(names_fit(), "command names are unique and 6 to 28 bytes long");

void run_task(const Command& command, Task& task) {
  try {
    command.body(task);
  } catch (...) {
    // Bodies return errors as values; this keeps the promise of one answer
    // when something throws all the same (an allocation that failed).
    task.answer_thrown();
  }
}

bool dispatch(App& app, Call call) {
  const std::size_t length = call.name.size();
  if (length < kMinNameLength || length > kMaxNameLength) return false;
  const Command* found = nullptr;
  for (const Command* command : index_by_length()[length]) {
    if (command->name == call.name) {
      found = command;
      break;
    }
  }
  if (!found) return false;

  if (found->access == Access::writes) app.first_search().invalidate();

  Runtime& runtime = app.runtime();
  const std::uint64_t id = runtime.next_task_id();
  if (found->kind == Kind::sync) {
    Task task(app, std::move(call), id, /*inline_answer=*/true);
    run_task(*found, task);
    return true;
  }
  runtime.spawn([&app, found, id, call = std::move(call)]() mutable {
    Task task(app, std::move(call), id, /*inline_answer=*/false);
    run_task(*found, task);
  });
  return true;
}

}  // namespace

App::App(Shell& shell) : shell_(shell), runtime_(&process_runtime()) {}

App::App(Shell& shell, Runtime::Options options)
    : shell_(shell), own_runtime_(std::make_unique<Runtime>(options)), runtime_(own_runtime_.get()) {}

App::~App() {
  // Outstanding calls still reach this App; end them before it goes.
  own_runtime_.reset();
}

App& desktop_app(Shell& shell) {
  static App* app = new App(shell);  // lives as long as the process and its run time
  return *app;
}

bool App::manage(AppState state) {
  if (state_owner_) return false;
  state_owner_ = std::make_unique<AppState>(std::move(state));
  state_.store(state_owner_.get(), std::memory_order_release);
  return true;
}

bool invoke_handler(App& app, Call call) {
  try {
    return dispatch(app, std::move(call));
  } catch (...) {
    // Nothing may escape into the shell's event loop. Only an allocation can
    // fail here, before the call had a task: its responder, dropped with it,
    // answers a call dropped without an answer.
    return true;
  }
}

}  // namespace kemrit::app
