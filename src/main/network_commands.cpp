// The commands that fetch from the network. A transfer blocks on its socket,
// so it runs as a job on the blocking pool, never on a scheduler worker (a
// stalled server must not hold up search); what follows it runs as the
// command's task again.
#include <memory>

#include "downloads/app_update.h"
#include "downloads/download.h"
#include "main/commands.h"
#include "store/install.h"
#include "store/records_json.h"

namespace kemrit::app {

Result<std::string> write_answer(const store::InstalledCollection& installed) {
  return write_json(nlohmann::json(installed));
}

namespace commands {

namespace {

// Runs `fetch` on the blocking pool, then `then` with its value as a task; a
// fetch error or an abnormal end rejects the call with its text.
template <class T, class Then>
void await_network(Task& task, std::function<Result<T>()> fetch, Then then) {
  task.app().runtime().spawn_blocking<Result<T>>(
      std::move(fetch), [task, then = std::move(then)](std::expected<Result<T>, JoinError> outcome) mutable {
        try {
          if (!outcome) return task.reject(outcome.error().text());
          if (!*outcome) return task.reject(std::move(outcome->error()));
          then(task, std::move(**outcome));
        } catch (...) {
          task.answer_thrown();
        }
      });
}

nlohmann::json app_update_json(const downloads::AppUpdateInfo& info) {
  return nlohmann::json{
      {"currentVersion", info.current_version}, {"latestVersion", info.latest_version}, {"hasUpdate", info.has_update},
      {"downloadUrl", info.download_url},       {"homepageUrl", info.homepage_url},     {"notes", info.notes},
      {"releasedAt", info.released_at},
  };
}

}  // namespace

void install(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  if (!args) return task.reject(args.error());
  if (!downloads::is_valid_prefix(prefix)) return task.reject("Invalid collection prefix");

  await_network<nlohmann::json>(
      task, [prefix] { return downloads::download_collection(prefix); },
      [db = std::move(*db)](Task& task, nlohmann::json document) {
        // The document's own prefix, equal to the one asked for, is written.
        auto shared = std::make_shared<const nlohmann::json>(std::move(document));
        task.run_job<store::InstalledCollection>(
            [db, shared] { return store::install_job(db, *shared); },
            [](const store::InstalledCollection& value) { return write_answer(value); });
      });
}

void check_app_update(Task& task) {
  await_network<downloads::AppUpdateInfo>(
      task, downloads::check_app_update,
      [](Task& task, const downloads::AppUpdateInfo& info) { task.answer(write_json(app_update_json(info))); });
}

}  // namespace commands
}  // namespace kemrit::app
