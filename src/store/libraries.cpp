/*
 * Implements the per-call jobs behind installed icon sets: listing, trash and purge, renaming,
 * per-icon aliases, recent icons and usage counters. Each job opens its own connection through
 * open_db, runs fixed SQL through the helpers in store/sqlite.h, and maps rows into the header's
 * records with small column readers. The jobs that write several statements (purge, alias
 * replacement) do so inside a Transaction, so a failing step returns before commit and nothing is
 * half-written. The removed_libraries table is the shared trash mark: listing, recent icons and
 * the update check all leave out sets that carry it.
 */
#include "store/libraries.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string_view>

#include "common/text.h"
#include "store/db.h"
#include "store/icon_item.h"
#include "store/search_tables.h"
#include "store/sqlite.h"

namespace kemrit::store {

namespace {

// User-facing error texts returned as the failure message of the jobs below; callers receive them
// unchanged.
constexpr std::string_view kLibraryMissing = "图标库不存在";
constexpr std::string_view kBadLibraryName = "图标库名称需为 1–60 个字符";
constexpr std::string_view kBadAliases = "每个图标最多 12 个别名，每个不超过 40 字";
constexpr std::string_view kBadUsageAction = "无效的图标使用类型";

// Limits are counted in code points after trimming, so a 60-character name in a multi-byte script
// passes even though it takes more than 60 bytes.
constexpr std::size_t kMaxLibraryName = 60;
constexpr std::size_t kMaxAliases = 12;
constexpr std::size_t kMaxAliasLength = 40;
// kTrimRecent keeps the same number of entries.
constexpr std::int64_t kRecentKept = 100;

// The two subqueries count the set's icons by style, so line_count plus fill_count can be less
// than the stored count when some icons have another style or none.
constexpr const char* kLoadLibraries =
    "SELECT prefix,name,license,url,count,(SELECT count(*) FROM icons WHERE "
    "library=libraries.prefix AND style='line'),(SELECT count(*) FROM icons WHERE "
    "library=libraries.prefix AND style='fill') FROM libraries WHERE prefix NOT IN (SELECT prefix "
    "FROM removed_libraries) ORDER BY name";
// The inner join leaves out removal marks whose libraries row is gone, which is the state purge
// leaves for a built-in set.
constexpr const char* kRemovedLibraries =
    "SELECT l.prefix,l.name,l.license,l.url,l.count FROM libraries l INNER JOIN removed_libraries "
    "r ON l.prefix=r.prefix ORDER BY l.name";
constexpr const char* kPreview = "SELECT id,name,width,height,body FROM icons WHERE library=? ORDER BY name LIMIT ?";
constexpr const char* kIconAliases =
    "SELECT a.label FROM icon_aliases a JOIN icons i ON i.library=a.library AND i.name=a.name "
    "WHERE i.id=? ORDER BY a.label";
// ?1 is used twice, so one bound id both gates the insert and fills it: an id with no icon inserts
// nothing, and an id already listed only has its timestamp moved forward.
constexpr const char* kRecordRecent =
    "INSERT INTO recent_icons(icon_id,used_at)\n"
    "         SELECT ?1,?2 WHERE EXISTS(SELECT 1 FROM icons WHERE id=?1)\n"
    "         ON CONFLICT(icon_id) DO UPDATE SET used_at=excluded.used_at";
// Keeps the 100 newest entries by used_at and deletes the rest, so the table stays bounded however
// many icons are recorded.
constexpr const char* kTrimRecent =
    "DELETE FROM recent_icons WHERE icon_id NOT IN (SELECT icon_id FROM recent_icons ORDER BY "
    "used_at DESC LIMIT 100)";
// Appended to kIconColumns at query time; the join with libraries also drops entries whose set row
// no longer exists.
constexpr std::string_view kRecentFrom =
    " FROM recent_icons r\n"
    "         JOIN icons i ON i.id=r.icon_id\n"
    "         JOIN libraries l ON l.prefix=i.library\n"
    "         WHERE i.library NOT IN (SELECT prefix FROM removed_libraries)\n"
    "         ORDER BY r.used_at DESC LIMIT ?";
// The EXISTS gate makes an unknown prefix a silent no-op; one row per prefix and local day, so a
// second copy on the same day adds 1 to copies of the existing row.
constexpr const char* kRecordUse =
    "INSERT INTO library_usage(prefix,day,copies,exports)\n"
    "         SELECT ?1,date('now','localtime'),?2,?3 WHERE EXISTS(SELECT 1 FROM libraries WHERE "
    "prefix=?1)\n"
    "         ON CONFLICT(prefix,day) DO UPDATE SET "
    "copies=copies+excluded.copies,exports=exports+excluded.exports";
// BETWEEN is inclusive at both ends, so 29 days back through today gives the 30 local days the
// header promises.
constexpr const char* kLibraryUsage =
    "SELECT prefix,sum(copies),sum(exports) FROM library_usage\n"
    "        WHERE day BETWEEN date('now','localtime','-29 days') AND date('now','localtime') "
    "GROUP BY prefix";

// Prepares `sql` and binds `params` by position.
// Opens a connection and runs one statement without results.
Result<void> execute_once(const std::string& path, std::string_view sql, const std::vector<SqlValue>& params) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  return execute(db->get(), sql, params);
}

// Generic one-shot list query; Reader turns the current statement row into a Result<Row>, and
// read_rows stops at the first failing row.
template <class Row, class Reader>
Result<std::vector<Row>> read_list(const std::string& path, std::string_view sql, const std::vector<SqlValue>& params,
                                   Reader read_row) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  return read_rows<Row>(db->get(), sql, params, read_row);
}

using Text = std::string;
using Int = std::int64_t;

Result<LibraryInfo> library_row_to_json(sqlite3_stmt* stmt) {
  auto row = read_columns<Text, Text, Text, Text, Int, Int, Int>(stmt);
  if (!row) return fail(row.error());
  auto& [prefix, name, license, url, count, line_count, fill_count] = *row;
  return LibraryInfo{std::move(prefix), std::move(name), std::move(license), std::move(url), count,
                     line_count,        fill_count};
}

Result<RemovedLibrary> read_removed_library_row(sqlite3_stmt* stmt) {
  auto row = read_columns<Text, Text, Text, Text, Int>(stmt);
  if (!row) return fail(row.error());
  auto& [prefix, name, license, url, count] = *row;
  // Sets whose prefix begins with "custom-" are the ones purge erases completely, so the page can
  // tell the two kinds apart.
  const bool custom = prefix.starts_with("custom-");
  return RemovedLibrary{std::move(prefix), std::move(name), std::move(license), std::move(url), count, custom};
}

Result<PreviewIcon> read_preview_icon_row(sqlite3_stmt* stmt) {
  auto row = read_columns<Int, Text, Int, Int, Text>(stmt);
  if (!row) return fail(row.error());
  auto& [id, name, width, height, body] = *row;
  return PreviewIcon{id, width, height, std::move(name), std::move(body)};
}

struct UsageRow {
  std::string prefix;
  LibraryUsage usage;
};

Result<UsageRow> read_usage_row(sqlite3_stmt* stmt) {
  auto row = read_columns<Text, Int, Int>(stmt);
  if (!row) return fail(row.error());
  auto& [prefix, copies, exports] = *row;
  return UsageRow{std::move(prefix), LibraryUsage{copies, exports}};
}

Result<std::string> read_id_row(sqlite3_stmt* stmt) { return column_text(stmt, 0); }

// Unix time in milliseconds; 0 for a clock before the epoch.
std::int64_t now_millis() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return std::max<std::int64_t>(millis, 0);
}

}  // namespace

Result<std::vector<LibraryInfo>> load_libraries(const std::string& path) {
  return read_list<LibraryInfo>(path, kLoadLibraries, {}, library_row_to_json);
}

Result<void> favorite_job(const std::string& path, std::int64_t id, bool value) {
  return execute_once(path, "UPDATE icons SET favorite=? WHERE id=?", {std::int64_t{value ? 1 : 0}, id});
}

// Checks existence first because the removal mark alone would accept any prefix; count(*) always
// yields one row, the empty test only guards the helper's shape.
Result<void> remove_library_job(const std::string& path, const std::string& prefix) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  auto counts = read_rows<std::int64_t>(db->get(), "SELECT count(*) FROM libraries WHERE prefix=?", {prefix},
                                        [](sqlite3_stmt* stmt) { return column_int(stmt, 0); });
  if (!counts) return fail(counts.error());
  if (counts->empty() || counts->front() == 0) return fail(std::string(kLibraryMissing));
  // INSERT OR IGNORE makes removing an already removed set succeed without a duplicate-key error.
  return execute(db->get(), "INSERT OR IGNORE INTO removed_libraries(prefix) VALUES(?)", {prefix});
}

Result<void> restore_library_job(const std::string& path, const std::string& prefix) {
  return execute_once(path, "DELETE FROM removed_libraries WHERE prefix=?", {prefix});
}

Result<void> purge_library_job(const std::string& path, const std::string& prefix) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  // A built-in set stays marked as removed, so that seeding never brings it
  // back; a custom set leaves no trace.
  const bool custom = prefix.starts_with("custom-");
  // Order matters: the first two steps find their rows through the icons table, so they must run
  // before the icons are deleted, or they would match nothing and leave stale recent and full-text
  // rows behind.
  const std::string_view steps[] = {
      "DELETE FROM recent_icons WHERE icon_id IN (SELECT id FROM icons WHERE library=?)",
      "DELETE FROM icons_fts WHERE rowid IN (SELECT id FROM icons WHERE library=?)",
      "DELETE FROM icons WHERE library=?",
      "DELETE FROM libraries WHERE prefix=?",
      custom ? "DELETE FROM removed_libraries WHERE prefix=?"
             : "INSERT OR IGNORE INTO removed_libraries(prefix) VALUES(?)",
  };
  for (const auto sql : steps) {
    // A failing step returns before commit, and the transaction guard then discards the earlier
    // deletions.
    if (auto ok = execute(db->get(), sql, {prefix}); !ok) return ok;
  }
  refresh_search_terms(db->get());
  return tx->commit();
}

Result<void> rename_library_job(const std::string& path, const std::string& prefix, const std::string& name) {
  // Trimmed before counting, so a name of only spaces has length 0 and is rejected.
  const std::string_view trimmed = text::trim(name);
  const std::size_t length = text::code_point_count(trimmed);
  if (length < 1 || length > kMaxLibraryName) return fail(std::string(kBadLibraryName));
  auto db = open_db(path);
  if (!db) return fail(db.error());
  if (auto ok = execute(db->get(), "UPDATE libraries SET name=?1 WHERE prefix=?2", {std::string(trimmed), prefix});
      !ok) {
    return ok;
  }
  // SQLite counts a matched row even when the new name equals the old one, so zero changes means
  // only that no set has this prefix.
  if (sqlite3_changes64(db->get()) == 0) return fail(std::string(kLibraryMissing));
  return {};
}

Result<std::vector<RemovedLibrary>> removed_libraries_job(const std::string& path) {
  return read_list<RemovedLibrary>(path, kRemovedLibraries, {}, read_removed_library_row);
}

Result<std::vector<PreviewIcon>> removed_library_preview_job(const std::string& path, const std::string& prefix,
                                                             std::optional<std::int64_t> limit) {
  // Example: a limit of 500 becomes 120, 0 becomes 1, and no limit gives 48.
  const std::int64_t effective = limit ? std::clamp<std::int64_t>(*limit, 1, 120) : 48;
  return read_list<PreviewIcon>(path, kPreview, {prefix, effective}, read_preview_icon_row);
}

Result<std::vector<std::string>> icon_aliases_job(const std::string& path, std::int64_t id) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  return read_rows<std::string>(db->get(), kIconAliases, {id}, read_id_row);
}

Result<void> set_icon_aliases_job(const std::string& path, std::int64_t id, const std::vector<std::string>& labels) {
  // The std::set both removes duplicates and sorts; because labels are trimmed and lower-cased
  // first, " Home" and "home" collapse into one entry.
  std::set<std::string> cleaned;
  for (const auto& label : labels) {
    std::string lower = text::to_lower(text::trim(label));
    if (!lower.empty()) cleaned.insert(std::move(lower));
  }
  const bool too_long = std::any_of(cleaned.begin(), cleaned.end(), [](const std::string& label) {
    return text::code_point_count(label) > kMaxAliasLength;
  });
  // Limits are checked after deduplication, so twenty copies of one label count as a single alias.
  if (cleaned.size() > kMaxAliases || too_long) return fail(std::string(kBadAliases));

  auto db = open_db(path);
  if (!db) return fail(db.error());
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  // Aliases are keyed by library and icon name rather than by id, so the id is first resolved to
  // that pair.
  auto key = read_one_row<Text, Text>(db->get(), "SELECT library,name FROM icons WHERE id=?", {id});
  if (!key) return fail(key.error());
  const auto& [library, name] = *key;

  // All old labels are deleted first, so the insert loop fully replaces the set; an empty cleaned
  // set leaves the icon with no aliases.
  if (auto ok = execute(db->get(), "DELETE FROM icon_aliases WHERE library=? AND name=?", {library, name}); !ok) {
    return ok;
  }
  auto insert = prepare(db->get(), "INSERT INTO icon_aliases VALUES(?1,?2,?3)");
  if (!insert) return fail(insert.error());
  for (const auto& label : cleaned) {
    // Resets the reused prepared statement so it can be bound and stepped again for the next
    // label.
    sqlite3_reset(insert->get());
    if (auto ok = bind_all(insert->get(), {library, name, label}); !ok) return ok;
    if (auto ok = run(insert->get()); !ok) return ok;
  }
  insert->reset();
  return tx->commit();
}

Result<void> record_recent_icon_job(const std::string& path, std::int64_t icon_id) {
  const std::int64_t used_at = now_millis();
  auto db = open_db(path);
  if (!db) return fail(db.error());
  // Two statements without a transaction: a failed trim leaves one entry too
  // many until the next recorded use.
  if (auto ok = execute(db->get(), kRecordRecent, {icon_id, used_at}); !ok) return ok;
  return execute(db->get(), kTrimRecent, {});
}

Result<std::vector<IconItem>> recent_icons_job(const std::string& path, std::optional<std::uint32_t> limit) {
  // The upper bound equals the number of entries the trim keeps, so asking for more could not
  // return more; absent gives 60.
  const std::int64_t effective = limit ? std::clamp<std::int64_t>(*limit, 1, kRecentKept) : std::int64_t{60};
  auto db = open_db(path);
  if (!db) return fail(db.error());
  const std::string sql = "SELECT " + std::string(kIconColumns) + std::string(kRecentFrom);
  return query_icon_rows(db->get(), sql, {effective});
}

Result<void> remove_recent_icon_job(const std::string& path, std::int64_t id) {
  return execute_once(path, "DELETE FROM recent_icons WHERE icon_id = ?1", {id});
}

Result<void> clear_recent_icons_job(const std::string& path) {
  return execute_once(path, "DELETE FROM recent_icons", {});
}

Result<void> record_library_use_job(const std::string& path, const std::string& prefix, const std::string& action) {
  std::int64_t copies = 0;
  std::int64_t exports = 0;
  // Only the exact strings "copy" and "export" are accepted; each call adds exactly 1 to one of
  // the two counters.
  if (action == "copy") {
    copies = 1;
  } else if (action == "export") {
    exports = 1;
  } else {
    return fail(std::string(kBadUsageAction));
  }
  return execute_once(path, kRecordUse, {prefix, copies, exports});
}

Result<std::map<std::string, LibraryUsage>> library_usage_job(const std::string& path) {
  auto rows = read_list<UsageRow>(path, kLibraryUsage, {}, read_usage_row);
  if (!rows) return fail(rows.error());
  std::map<std::string, LibraryUsage> usage;
  // GROUP BY prefix yields one row per prefix, so each map key is written once.
  for (auto& row : *rows) usage.insert_or_assign(std::move(row.prefix), row.usage);
  return usage;
}

}  // namespace kemrit::store
