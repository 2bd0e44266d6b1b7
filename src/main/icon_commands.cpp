// The commands over the icon database. Each is the frame and nothing more:
// AppState, the arguments in the row's order, one blocking job that calls
// the data operation, and the answer by the result's shape.
#include "main/commands.h"
#include "store/libraries.h"

namespace kemrit::app::commands {

namespace {

using nlohmann::json;

Result<std::string> write_texts(const std::vector<std::string>& texts) { return write_json(json(texts)); }

}  // namespace

void libraries(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  task.run_job<json>([db = *db] { return store::load_libraries(db); }, write_json);
}

void favorite(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto id = args.get<std::int64_t>("id");
  auto value = args.get<bool>("value");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, id, value] { return store::favorite_job(db, id, value); });
}

void record_library_use(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  auto action = args.get<std::string>("action");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, prefix, action] { return store::record_library_use_job(db, prefix, action); });
}

void library_usage(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  task.run_job<json>([db = *db] { return store::library_usage_job(db); }, write_json);
}

void remove_library(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, prefix] { return store::remove_library_job(db, prefix); });
}

void restore_library(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, prefix] { return store::restore_library_job(db, prefix); });
}

void removed_libraries(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  task.run_job<json>([db = *db] { return store::removed_libraries_job(db); }, write_json);
}

void removed_library_preview(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  auto limit = args.get<std::optional<std::int64_t>>("limit");
  if (!args) return task.reject(args.error());
  task.run_job<json>([db = *db, prefix, limit] { return store::removed_library_preview_job(db, prefix, limit); },
                     write_json);
}

void purge_library(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, prefix] { return store::purge_library_job(db, prefix); });
}

void rename_library(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  auto name = args.get<std::string>("name");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, prefix, name] { return store::rename_library_job(db, prefix, name); });
}

void icon_aliases(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto id = args.get<std::int64_t>("id");
  if (!args) return task.reject(args.error());
  task.run_job<std::vector<std::string>>([db = *db, id] { return store::icon_aliases_job(db, id); }, write_texts);
}

void set_icon_aliases(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto id = args.get<std::int64_t>("id");
  auto labels = args.get<std::vector<std::string>>("labels");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, id, labels] { return store::set_icon_aliases_job(db, id, labels); });
}

void record_recent_icon(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto icon_id = args.get<std::int64_t>("iconId");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, icon_id] { return store::record_recent_icon_job(db, icon_id); });
}

void recent_icons(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto limit = args.get<std::optional<std::uint32_t>>("limit");
  if (!args) return task.reject(args.error());
  task.run_job<json>([db = *db, limit] { return store::recent_icons_job(db, limit); }, write_json);
}

void remove_recent_icon(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto id = args.get<std::int64_t>("id");
  if (!args) return task.reject(args.error());
  task.run_job([db = *db, id] { return store::remove_recent_icon_job(db, id); });
}

void clear_recent_icons(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  task.run_job([db = *db] { return store::clear_recent_icons_job(db); });
}

}  // namespace kemrit::app::commands
