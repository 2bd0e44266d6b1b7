// The catalog, the icon-set update check and the website logos. The network
// work of a call is one blocking-pool job: its transfers block on their
// sockets, and a stalled website must not hold up a scheduler worker.
#include <optional>
#include <vector>

#include "downloads/catalog.h"
#include "downloads/download.h"
#include "logos/website_logo.h"
#include "main/commands.h"
#include "store/library_update.h"

namespace kemrit::app::commands {

namespace {

Result<std::string> write_catalog(const std::vector<downloads::CatalogEntry>& entries) {
  nlohmann::json list = nlohmann::json::array();
  for (const downloads::CatalogEntry& entry : entries) {
    list.push_back({{"prefix", entry.prefix},
                    {"name", entry.name},
                    {"count", entry.count},
                    {"license", entry.license},
                    {"url", entry.url}});
  }
  return write_json(list);
}

}  // namespace

void catalog(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  task.run_job<std::vector<downloads::CatalogEntry>>([db = std::move(*db)] { return downloads::catalog(db); },
                                                     write_catalog);
}

void check_library_update(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  // Read so that a value of the wrong kind is refused; it changes nothing.
  [[maybe_unused]] auto background = args.get<std::optional<bool>>("background");
  if (!args) return task.reject(args.error());
  // No prefix check here: the download refuses a bad prefix with its own text.
  task.run_job<bool>(
      [db = std::move(*db), prefix]() -> Result<bool> {
        auto document = downloads::download_collection(prefix);
        if (!document) return fail(std::move(document.error()));
        return store::check_library_update_job(db, prefix, *document);
      },
      [](bool differs) -> Result<std::string> { return write_bool(differs); });
}

void library_logo(Task& task) {
  auto db = task.db_path();
  if (!db) return;
  Args args = task.args();
  auto prefix = args.get<std::string>("prefix");
  if (!args) return task.reject(args.error());
  auto write = [](const std::string& data_url) { return write_json_string(data_url); };
  // A cached logo is one small file: read in the task, as the page asks for
  // every set's logo at once.
  if (auto cached = logos::cached_website_logo(*db, prefix)) return task.answer(write(*cached));
  task.run_job<std::string>([db = std::move(*db), prefix] { return logos::fetch_website_logo(db, prefix); }, write);
}

}  // namespace kemrit::app::commands
