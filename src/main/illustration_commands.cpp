// The commands for illustrations and custom icon sets. Each is the frame and
// nothing more; the illustration lists keep their records' field order, the
// custom-set answers are key-ordered objects.
#include "main/commands.h"
#include "store/custom_icons.h"
#include "store/illustrations.h"
#include "store/svg_scan.h"

namespace kemrit::app::commands {

namespace {

using Text = std::string;
using Texts = std::vector<std::string>;

Result<std::string> write_trash(const store::TrashedIllustrations& trash) {
  auto hidden = write_json(nlohmann::json(trash.hidden_ids));
  if (!hidden) return hidden;
  auto imported = imported_svgs_to_json(trash.imported);
  if (!imported) return imported;
  return "{\"hiddenIds\":" + *hidden + ",\"imported\":" + *imported + "}";
}

Result<std::string> write_import(const store::CustomImport& result) {
  return write_json(
      {{"prefix", result.prefix}, {"name", result.name}, {"count", result.count}, {"total", result.total}});
}

Result<std::string> write_scan(const store::SvgScan& scan) {
  nlohmann::json items = nlohmann::json::array();
  for (const auto& item : scan.items) items.push_back({{"name", item.name}, {"svg", item.svg}});
  return write_json({{"items", std::move(items)}, {"suggestedName", scan.suggested_name}});
}

Result<store::SvgScan> scan_job(const Texts& paths) { return store::scan_svg_paths_job(paths); }

// The favourites written as they are read: 10,000 ids would otherwise be
// 10,000 strings held only to be copied into the answer. A reading error
// still wins over a writing one, as when the list was read first.
Result<std::string> favorites_answer_job(const std::string& db_path) {
  std::string out = "[";
  Result<void> written;
  auto read = store::visit_illustration_favorites(db_path, [&](std::string_view id) {
    if (!written) return;
    if (out.size() > 1) out += ',';
    written = append_json_string(out, id);
  });
  if (!read) return fail(std::move(read.error()));
  if (!written) return fail(std::move(written.error()));
  out += ']';
  return out;
}

}  // namespace

void illustration_favorites(Task& task) { db_command_with(task, take_text, favorites_answer_job); }

void illustration_favorite(Task& task) {
  db_command(task, store::illustration_favorite_job, key<Text>("id"), key<bool>("value"));
}

void imported_illustrations(Task& task) {
  db_command_with(task, imported_svgs_to_json<store::ImportedSvg>, store::imported_illustrations_job);
}

void import_illustrations(Task& task) {
  db_command(task, store::import_illustrations_job, key<std::vector<store::ImportedSvg>>("items"));
}

void remove_illustration(Task& task) { db_command(task, store::remove_illustration_job, key<Text>("id")); }

void restore_illustration(Task& task) { db_command(task, store::restore_illustration_job, key<Text>("id")); }

void purge_illustration(Task& task) { db_command(task, store::purge_illustration_job, key<Text>("id")); }

void hidden_illustrations(Task& task) { db_command(task, store::hidden_illustrations_job); }

void restore_hidden_illustrations(Task& task) { db_command(task, store::restore_hidden_illustrations_job); }

void trashed_illustrations(Task& task) { db_command_with(task, write_trash, store::trashed_illustrations_job); }

void import_custom_icons(Task& task) {
  db_command_with(task, write_import, store::import_custom_icons_job, key<Text>("libraryName"),
                  key<std::vector<store::CustomIconInput>>("items"));
}

void scan_svg_paths(Task& task) { job_command(task, write_scan, scan_job, key<Texts>("paths")); }

}  // namespace kemrit::app::commands
