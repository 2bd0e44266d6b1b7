/*
 * Validates input for the project and asset operations and runs each as one fixed statement on the
 * SQLite file at db_path. Each public function first checks what it was given: the name length, or
 * the asset's kind, sizes and SVG shape. It then opens a connection through
 * open_db_with_foreign_keys. Writes go through run_one, and lists go through read_all with a row
 * reader that turns each row into a Project or an Asset. No state is kept between calls, and each
 * failure returns as the Result's error text.
 */
#include "store/projects.h"

#include "common/text.h"
#include "store/db.h"
#include "store/sqlite.h"
#include "store/svg_document.h"

namespace kemrit::store {

namespace {

// kMaxSvgBytes, kMaxKeyBytes and kMaxTitleBytes are compared with std::string::size, so they count
// bytes; 5 * 1024 * 1024 is 5,242,880 bytes of SVG text.
constexpr std::size_t kMaxSvgBytes = 5 * 1024 * 1024;
constexpr std::size_t kMaxKeyBytes = 300;
constexpr std::size_t kMaxTitleBytes = 1000;
// Unlike the byte limits, this is compared with a code-point count after trimming. Sixty Chinese
// characters (180 bytes in UTF-8) pass, while sixty-one ASCII letters do not.
constexpr std::size_t kMaxNameChars = 60;

constexpr const char* kAssetLimitsMessage = "素材信息无效或 SVG 超过 5 MB";
constexpr const char* kInvalidSvgMessage = "无效的 SVG";
constexpr const char* kNameLengthMessage = "项目名称需为 1–60 个字符";
constexpr const char* kDuplicateNameMessage = "已存在同名项目";

constexpr const char* kListProjects = "SELECT id,name FROM projects ORDER BY name,id";
// On a duplicate name the no-op update still lets RETURNING yield the existing row's id, so
// creating a project that already exists answers its id instead of failing.
constexpr const char* kCreateProject =
    "INSERT INTO projects(name) VALUES(?1) ON CONFLICT(name) DO UPDATE SET name=excluded.name "
    "RETURNING id";
constexpr const char* kRenameProject = "UPDATE projects SET name=?1 WHERE id=?2";
constexpr const char* kDeleteProject = "DELETE FROM projects WHERE id=?";
// The columns are in the order that read_asset_row fills Asset's fields. Because the upsert below
// updates in place, a replaced asset keeps its rowid and so its position in this DESC order.
constexpr const char* kListAssets =
    "SELECT asset_key,title,kind,svg,license,source FROM project_assets WHERE project_id=? "
    "ORDER BY rowid DESC";
// The upsert leaves `kind` and the row (and so the asset's place) alone.
constexpr const char* kAddAsset =
    "INSERT INTO project_assets(project_id,asset_key,title,kind,svg,license,source) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7)\n"
    "         ON CONFLICT(project_id,asset_key) DO UPDATE SET "
    "title=excluded.title,svg=excluded.svg,license=excluded.license,source=excluded.source";
constexpr const char* kRemoveAsset = "DELETE FROM project_assets WHERE project_id=? AND asset_key=?";

// Trims before counting, so surrounding blanks neither count toward the limit nor get stored. A
// name of only blanks trims to empty and fails as too short.
Result<std::string> checked_name(std::string_view name) {
  const std::string_view trimmed = text::trim(name);
  const std::size_t chars = text::code_point_count(trimmed);
  if (chars < 1 || chars > kMaxNameChars) return fail(kNameLengthMessage);
  return std::string(trimmed);
}

Result<Project> read_project_row(sqlite3_stmt* stmt) {
  auto id = column_int(stmt, 0);
  if (!id) return fail(id.error());
  auto name = column_text(stmt, 1);
  if (!name) return fail(name.error());
  return Project{*id, std::move(*name)};
}

Result<Asset> read_asset_row(sqlite3_stmt* stmt) {
  Asset asset;
  // Entry i is filled from column i of kListAssets, so reordering the SELECT or this array without
  // the other would swap fields.
  std::string* fields[] = {&asset.key, &asset.title, &asset.kind, &asset.svg, &asset.license, &asset.source};
  for (int i = 0; i < 6; ++i) {
    auto value = column_text(stmt, i);
    if (!value) return fail(value.error());
    *fields[i] = std::move(*value);
  }
  return asset;
}

// Runs one statement that returns no rows, with its parameters.
Result<void> run_one(const std::string& db_path, const char* sql, const std::vector<SqlValue>& params) {
  auto db = open_db_with_foreign_keys(db_path);
  if (!db) return fail(db.error());
  return execute(db->get(), sql, params);
}

// Shared by both list functions: it opens a connection per call and lets read_rows turn the rows
// of sql into Row values with reader.
template <class Row, class Reader>
Result<std::vector<Row>> read_all(const std::string& db_path, const char* sql, const std::vector<SqlValue>& params,
                                  Reader reader) {
  auto db = open_db_with_foreign_keys(db_path);
  if (!db) return fail(db.error());
  return read_rows<Row>(db->get(), sql, params, reader);
}

}  // namespace

Result<std::vector<Project>> load_projects(const std::string& db_path) {
  return read_all<Project>(db_path, kListProjects, {}, read_project_row);
}

Result<std::vector<Asset>> load_project_assets(const std::string& db_path, std::int64_t project) {
  return read_all<Asset>(db_path, kListAssets, {project}, read_asset_row);
}

Result<std::int64_t> project_create_job(const std::string& db_path, std::string_view name) {
  auto trimmed = checked_name(name);
  if (!trimmed) return fail(trimmed.error());
  auto db = open_db_with_foreign_keys(db_path);
  if (!db) return fail(db.error());
  // The statement yields exactly one row in both the insert case and the conflict case, so the
  // single column read here is the id either way.
  auto id = read_one_row<std::int64_t>(db->get(), kCreateProject, {*trimmed});
  if (!id) return fail(id.error());
  return std::get<0>(*id);
}

Result<void> project_rename_job(const std::string& db_path, std::int64_t project, std::string_view name) {
  auto trimmed = checked_name(name);
  if (!trimmed) return fail(trimmed.error());
  auto db = open_db_with_foreign_keys(db_path);
  if (!db) return fail(db.error());
  // try_execute reports the failure's kind. That lets a unique-constraint clash on the name become
  // the duplicate-name message, while any other failure keeps the database's own text.
  auto renamed = try_execute(db->get(), kRenameProject, {*trimmed, project});
  if (!renamed && renamed.error().kind == DbFailure::unique) return fail(kDuplicateNameMessage);
  if (!renamed) return fail(std::move(renamed.error().text));
  return {};
}

Result<void> project_delete_job(const std::string& db_path, std::int64_t project) {
  return run_one(db_path, kDeleteProject, {project});
}

Result<void> project_add_job(const std::string& db_path, std::int64_t project, const Asset& asset) {
  // Kind and sizes are checked before is_svg_document runs, so an oversized document is refused
  // without being scanned.
  if ((asset.kind != "icon" && asset.kind != "illustration") || asset.svg.size() > kMaxSvgBytes ||
      asset.key.size() > kMaxKeyBytes || asset.title.size() > kMaxTitleBytes) {
    return fail(kAssetLimitsMessage);
  }
  if (!is_svg_document(asset.svg)) return fail(kInvalidSvgMessage);
  return run_one(db_path, kAddAsset,
                 {project, asset.key, asset.title, asset.kind, asset.svg, asset.license, asset.source});
}

// A key that the project does not hold matches no row, so nothing is deleted.
Result<void> project_remove_job(const std::string& db_path, std::int64_t project, std::string_view key) {
  return run_one(db_path, kRemoveAsset, {project, std::string(key)});
}

}  // namespace kemrit::store
