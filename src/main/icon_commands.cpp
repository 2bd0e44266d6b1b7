// The commands over the icon database. Each is the frame and nothing more:
// AppState, the arguments in the row's order, one blocking job that calls
// the data operation, and the answer by the result's shape. `search` first
// asks for the start-up search worked out ahead (first_search.h).
#include "main/commands.h"
#include "store/libraries.h"
#include "store/ranking.h"
#include "store/records_json.h"
#include "store/search.h"

namespace kemrit::app {

// Turns store results into JSON answers and binds each command to its store job along with the
// argument keys it reads. The write_answer overloads cover each result shape a job returns, from
// search results to usage maps keyed by library. Most commands are a single db_command call naming
// the job and its keys. search adds one step: it first offers its request to the App's
// FirstSearch, which warm_first_search filled at start-up with a closure over search_text, and it
// only queries the database when take gives nothing back.
Result<std::string> write_answer(store::SearchResult result) { return write_json(nlohmann::json(std::move(result))); }
Result<std::string> write_answer(std::vector<store::IconItem> items) {
  return write_json(store::icon_items_to_json(std::move(items)));
}
Result<std::string> write_answer(const std::vector<store::LibraryInfo>& libraries) {
  return write_json(nlohmann::json(libraries));
}
Result<std::string> write_answer(const std::vector<store::RemovedLibrary>& libraries) {
  return write_json(nlohmann::json(libraries));
}
Result<std::string> write_answer(const std::vector<store::PreviewIcon>& icons) {
  return write_json(nlohmann::json(icons));
}
Result<std::string> write_answer(const std::map<std::string, store::LibraryUsage>& usage) {
  return write_json(nlohmann::json(usage));
}

namespace {

// An error from search_job is passed on as its text, untouched. Only a successful result is
// written, so the answer can still fail at the JSON writing step.
Result<std::string> search_text(const std::string& db, const store::SearchRequest& request) {
  auto result = store::search_job(db, request);
  if (!result) return fail(std::move(result.error()));
  return write_answer(std::move(*result));
}

}  // namespace

namespace commands {

using Text = std::string;
using Integer = std::int64_t;
using Count = std::uint32_t;
using Texts = std::vector<std::string>;

void libraries(Task& task) { db_command(task, store::load_libraries); }

void search(Task& task) {
  FirstSearch& first = task.app().first_search();
  // first is captured by reference, so the job uses the App's own FirstSearch and never a copy.
  // The keys bind to the lambda's parameters after db in the order they are listed: query, library
  // (optional), favorites, page, style, pageSize.
  db_command_with(
      task, take_text,
      [&first](const std::string& db, const Text& query, const std::optional<Text>& library, bool favorites, Count page,
               const Text& style, Count page_size) -> Result<std::string> {
        const store::SearchRequest request{query, library, favorites, page, style, page_size};
        // When take yields a prepared answer, that text is returned unchanged and the database is
        // never opened for this call.
        if (auto answer = first.take(request)) return std::move(*answer);
        return search_text(db, request);
      },
      key<Text>("query"), key<std::optional<Text>>("library"), key<bool>("favorites"), key<Count>("page"),
      key<Text>("style"), key<Count>("pageSize"));
}

void similar_icons(Task& task) { db_command(task, store::similar_icons_job, key<Integer>("id")); }

void favorite(Task& task) { db_command(task, store::favorite_job, key<Integer>("id"), key<bool>("value")); }

void record_library_use(Task& task) {
  db_command(task, store::record_library_use_job, key<Text>("prefix"), key<Text>("action"));
}

void library_usage(Task& task) { db_command(task, store::library_usage_job); }

void remove_library(Task& task) { db_command(task, store::remove_library_job, key<Text>("prefix")); }

void restore_library(Task& task) { db_command(task, store::restore_library_job, key<Text>("prefix")); }

void removed_libraries(Task& task) { db_command(task, store::removed_libraries_job); }

void removed_library_preview(Task& task) {
  // limit is optional, so a call without it still binds; what an absent limit means is left to the
  // job.
  db_command(task, store::removed_library_preview_job, key<Text>("prefix"), key<std::optional<Integer>>("limit"));
}

void purge_library(Task& task) { db_command(task, store::purge_library_job, key<Text>("prefix")); }

void rename_library(Task& task) { db_command(task, store::rename_library_job, key<Text>("prefix"), key<Text>("name")); }

void icon_aliases(Task& task) { db_command(task, store::icon_aliases_job, key<Integer>("id")); }

void set_icon_aliases(Task& task) {
  db_command(task, store::set_icon_aliases_job, key<Integer>("id"), key<Texts>("labels"));
}

void record_recent_icon(Task& task) { db_command(task, store::record_recent_icon_job, key<Integer>("iconId")); }

// As with the preview, an absent limit is passed on to the job as an empty optional.
void recent_icons(Task& task) { db_command(task, store::recent_icons_job, key<std::optional<Count>>("limit")); }

void remove_recent_icon(Task& task) { db_command(task, store::remove_recent_icon_job, key<Integer>("id")); }

void clear_recent_icons(Task& task) { db_command(task, store::clear_recent_icons_job); }

}  // namespace commands

void warm_first_search(App& app, const std::string& db) {
  // db is copied into the closure, so it stays valid after this function returns, whenever the
  // search actually runs.
  app.first_search().start(app.runtime(), startup_search_request(),
                           [db](const store::SearchRequest& request) { return search_text(db, request); });
}
}  // namespace kemrit::app
