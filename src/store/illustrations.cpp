/*
 * Keeps the user's state for illustrations in tables of its own: favourites, hidden and purged
 * built-in ids, and imported SVGs with a trash table of the same shape. Each job validates its
 * input, opens a fresh connection, creates the tables it needs when missing, then reads or writes,
 * using one transaction where several statements belong together. The id's prefix picks the path:
 * imported ids move rows between the imported and trash tables, other ids are only recorded as
 * hidden or purged. Imports are checked item by item and stored all or none.
 */
#include "store/illustrations.h"

#include <algorithm>

#include "common/text.h"
#include "store/db.h"
#include "store/sqlite.h"
#include "store/svg_document.h"

namespace kemrit::store {

namespace {

// Input limits: ids of 160 bytes, 100 items and 20971520 bytes of SVG per import, 5242880 bytes
// per SVG, 1000 bytes per title, a 64-digit name and a 40-code-point collection; the byte sizes
// are 20 and 5 times 1024 * 1024.
constexpr std::size_t kMaxIdBytes = 160;
constexpr std::size_t kMaxItems = 100;
constexpr std::size_t kMaxTotalSvgBytes = 20971520;
constexpr std::size_t kMaxSvgBytes = 5242880;
constexpr std::size_t kMaxTitleBytes = 1000;
constexpr std::size_t kNameDigits = 64;
constexpr std::size_t kMaxCollectionChars = 40;
constexpr std::string_view kImportedPrefix = "imported/";

constexpr const char* kInvalidIdMessage = "无效插画 ID";
constexpr const char* kBatchLimitsMessage = "每次最多100幅，总计20 MB";
constexpr const char* kInvalidItemMessage = "无效的SVG导入数据";
constexpr const char* kInvalidXmlMessage = "SVG XML无效";
constexpr const char* kNotSvgMessage = "不是SVG文件";
constexpr const char* kUnsupportedContentMessage = "SVG包含不支持的内容";
constexpr const char* kUnsupportedReferenceMessage = "SVG包含不支持的引用";

// Run as one exec; every table is created only when absent, so running this at the start of each
// job leaves an existing file unchanged. The imported and trash tables share one shape so rows
// copy between them column for column.
constexpr const char* kCreateTables =
    "CREATE TABLE IF NOT EXISTS imported_illustrations(id TEXT PRIMARY KEY,name TEXT NOT NULL,title TEXT NOT "
    "NULL,svg TEXT NOT NULL,view_box TEXT NOT NULL,collection TEXT NOT NULL DEFAULT '我的导入');\n   "
    "CREATE TABLE IF NOT EXISTS trashed_imported_illustrations(id TEXT PRIMARY KEY,name TEXT NOT NULL,title "
    "TEXT NOT NULL,svg TEXT NOT NULL,view_box TEXT NOT NULL,collection TEXT NOT NULL DEFAULT '我的导入');\n   "
    "CREATE TABLE IF NOT EXISTS hidden_illustrations(id TEXT PRIMARY KEY);\n   "
    "CREATE TABLE IF NOT EXISTS purged_illustrations(id TEXT PRIMARY KEY)";
// Older files have the two tables without `collection`; on a current file
// both fail because the column exists.
constexpr const char* kAddCollectionColumns[] = {
    "ALTER TABLE imported_illustrations ADD COLUMN collection TEXT NOT NULL DEFAULT '我的导入'",
    "ALTER TABLE trashed_imported_illustrations ADD COLUMN collection TEXT NOT NULL DEFAULT '我的导入'",
};
// Kept apart from kCreateTables: the favourite jobs open with this table alone, and
// remove_illustration_job creates it inside its transaction before deleting a favourite.
constexpr const char* kCreateFavorites = "CREATE TABLE IF NOT EXISTS illustration_favorites(id TEXT PRIMARY KEY)";

constexpr const char* kListFavorites = "SELECT id FROM illustration_favorites ORDER BY id";
constexpr const char* kAddFavorite = "INSERT OR IGNORE INTO illustration_favorites(id) VALUES (?)";
constexpr const char* kDeleteFavorite = "DELETE FROM illustration_favorites WHERE id=?";

// Newest first by rowid; a row put back from the trash is inserted anew, so it takes a rowid above
// the others and lists first again.
constexpr const char* kListImported =
    "SELECT id,name,title,svg,view_box,collection FROM imported_illustrations ORDER BY rowid DESC";
// OR IGNORE skips an id already imported; sqlite3_changes then reports 0 for that item, which
// keeps it out of the stored count.
constexpr const char* kInsertImported =
    "INSERT OR IGNORE INTO imported_illustrations(id,name,title,svg,view_box,collection) "
    "VALUES(?1,?2,?3,?4,?5,?6)";

constexpr const char* kHide = "INSERT OR IGNORE INTO hidden_illustrations VALUES(?)";
constexpr const char* kUnhide = "DELETE FROM hidden_illustrations WHERE id=?";
constexpr const char* kPurge = "INSERT OR IGNORE INTO purged_illustrations VALUES(?)";
// Copies the row into the trash, REPLACE overwriting a trashed row of the same id; when no
// imported row has the id nothing is copied and the following delete removes nothing either.
constexpr const char* kMoveToTrash =
    "INSERT OR REPLACE INTO trashed_imported_illustrations(id,name,title,svg,view_box,collection) "
    "SELECT id,name,title,svg,view_box,collection FROM imported_illustrations WHERE id=?";
constexpr const char* kDeleteImported = "DELETE FROM imported_illustrations WHERE id=?";
constexpr const char* kMoveFromTrash =
    "INSERT OR REPLACE INTO imported_illustrations(id,name,title,svg,view_box,collection) "
    "SELECT id,name,title,svg,view_box,collection FROM trashed_imported_illustrations WHERE id=?";
constexpr const char* kDeleteTrashed = "DELETE FROM trashed_imported_illustrations WHERE id=?";

constexpr const char* kListHiddenAndPurged =
    "SELECT id FROM hidden_illustrations UNION SELECT id FROM purged_illustrations";
constexpr const char* kRestoreHidden = "DELETE FROM hidden_illustrations;";
constexpr const char* kListHidden = "SELECT id FROM hidden_illustrations ORDER BY rowid DESC";
constexpr const char* kListTrashed =
    "SELECT id,name,title,svg,view_box,collection FROM trashed_imported_illustrations ORDER BY rowid DESC";

bool is_imported(std::string_view id) { return id.starts_with(kImportedPrefix); }

// Opens a new connection and creates the illustration tables on it; every job except the favourite
// ones starts here, so a file without the tables gains them on first use.
Result<Db> ensure_illustration_tables(const std::string& db_path) {
  auto db = open_db(db_path);
  if (!db) return fail(db.error());
  if (auto ok = create_illustration_tables(db->get()); !ok) return fail(ok.error());
  return db;
}

Result<Db> open_illustration_favorites_db(const std::string& db_path) {
  auto db = open_db(db_path);
  if (!db) return fail(db.error());
  if (auto ok = create_illustration_favorites_table(db->get()); !ok) return fail(ok.error());
  return db;
}

Result<std::string> read_id_row(sqlite3_stmt* stmt) { return column_text(stmt, 0); }

// The collection is read leniently: a value that is no text counts as empty.
std::string read_collection(sqlite3_stmt* stmt, int index) {
  // A NULL, number or blob, and text that is not valid UTF-8, all end up as the default collection
  // through normalize_collection.
  if (sqlite3_column_type(stmt, index) != SQLITE_TEXT) return normalize_collection("");
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  const std::string_view value(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index)));
  return normalize_collection(text::is_valid_utf8(value) ? value : std::string_view());
}

Result<ImportedSvg> read_imported_illustration_row(sqlite3_stmt* stmt) {
  auto row = read_columns<std::string, std::string, std::string, std::string, std::string>(stmt);
  if (!row) return fail(row.error());
  auto& [id, name, title, svg, view_box] = *row;
  return ImportedSvg{std::move(id),  std::move(name),     std::move(title),
                     std::move(svg), std::move(view_box), read_collection(stmt, 5)};
}

// Runs statements that each take the id, in one write transaction.
Result<void> run_with_id(sqlite3* db, std::initializer_list<const char*> statements, std::string_view id) {
  auto tx = Transaction::begin(db);
  if (!tx) return fail(tx.error());
  for (const char* sql : statements) {
    if (auto ok = execute(db, sql, {std::string(id)}); !ok) return ok;
  }
  return tx->commit();
}

Result<void> check_item(const ImportedSvg& item) {
  // An item passes only if all hold: name is 64 hex digits; id is "imported/" (9 bytes) followed
  // by that same name, 73 bytes in all; title is at most 1000 bytes; the SVG is at most 5242880
  // bytes.
  const bool name_ok =
      item.name.size() == kNameDigits && std::all_of(item.name.begin(), item.name.end(), text::is_hex_digit);
  if (!name_ok || item.id.size() != kImportedPrefix.size() + kNameDigits || !item.id.starts_with(kImportedPrefix) ||
      item.id.compare(kImportedPrefix.size(), std::string::npos, item.name) != 0 ||
      item.title.size() > kMaxTitleBytes || item.svg.size() > kMaxSvgBytes) {
    return fail(kInvalidItemMessage);
  }
  auto document = read_svg_document(item.svg);
  // Any parse fault other than not_xml gets the not-SVG message.
  if (!document) return fail(document.error() == SvgFault::not_xml ? kInvalidXmlMessage : kNotSvgMessage);
  switch (document->check_content()) {
    case SvgContent::allowed: return {};
    case SvgContent::unsupported_element: return fail(kUnsupportedContentMessage);
    case SvgContent::unsupported_reference: return fail(kUnsupportedReferenceMessage);
  }
  return {};
}

}  // namespace

Result<void> create_illustration_tables(sqlite3* db) {
  if (auto ok = exec(db, kCreateTables); !ok) return ok;
  // Each ALTER fails on a file that already has the column; the result is discarded so that this
  // failure does not stop set-up.
  for (const char* alter : kAddCollectionColumns) (void)exec(db, alter);
  return {};
}

Result<void> create_illustration_favorites_table(sqlite3* db) { return exec(db, kCreateFavorites); }

Result<void> validate_illustration_id(std::string_view id) {
  // Example: "lucide/home_2" passes; "home" fails for lacking a slash, "a/b.svg" for the dot, and
  // any id over 160 bytes for its length.
  const bool valid = !id.empty() && id.size() <= kMaxIdBytes && id.find('/') != std::string_view::npos &&
                     std::all_of(id.begin(), id.end(),
                                 [](char c) { return text::is_ascii_alnum(c) || c == '-' || c == '_' || c == '/'; });
  if (!valid) return fail(kInvalidIdMessage);
  return {};
}

std::string normalize_collection(std::string_view collection) {
  const std::string_view trimmed = text::trim(collection);
  std::size_t end = 0;
  // Advances end one UTF-8 code point at a time, at most 40 times, so the cut never splits a
  // character; end is then the number of bytes kept.
  for (std::size_t chars = 0; end < trimmed.size() && chars < kMaxCollectionChars; ++chars) {
    text::next_code_point(trimmed, end);
  }
  // end stays 0 only when nothing is left after trimming, as for "" or "   ", which then get the
  // default collection.
  if (end == 0) return std::string(default_import_collection);
  return std::string(trimmed.substr(0, end));
}

Result<std::vector<std::string>> illustration_favorites_job(const std::string& db_path) {
  std::vector<std::string> ids;
  if (auto ok = visit_illustration_favorites(db_path, [&ids](std::string_view id) { ids.emplace_back(id); }); !ok) {
    return fail(ok.error());
  }
  return ids;
}

Result<void> visit_illustration_favorites(const std::string& db_path,
                                          const std::function<void(std::string_view)>& visit) {
  auto db = open_illustration_favorites_db(db_path);
  if (!db) return fail(db.error());
  auto stmt = prepare(db->get(), kListFavorites);
  if (!stmt) return fail(stmt.error());
  for (;;) {
    auto more = step(stmt->get());
    if (!more) return fail(more.error());
    if (!*more) return {};
    auto id = column_text_view(stmt->get(), 0);
    if (!id) return fail(id.error());
    visit(*id);
  }
}

Result<void> illustration_favorite_job(const std::string& db_path, std::string_view id, bool value) {
  if (auto ok = validate_illustration_id(id); !ok) return ok;
  auto db = open_illustration_favorites_db(db_path);
  if (!db) return fail(db.error());
  // Adding goes through INSERT OR IGNORE and removing through a plain delete, so repeating either
  // leaves the table as it was.
  return execute(db->get(), value ? kAddFavorite : kDeleteFavorite, {std::string(id)});
}

Result<std::vector<ImportedSvg>> imported_illustrations_job(const std::string& db_path) {
  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  return read_rows<ImportedSvg>(db->get(), kListImported, {}, read_imported_illustration_row);
}

Result<std::int64_t> import_illustrations_job(const std::string& db_path, const std::vector<ImportedSvg>& items) {
  std::size_t total_bytes = 0;
  // The batch limits are checked on the whole input before any connection is opened: 101 items, or
  // five SVGs of 5000000 bytes each (25000000 in all), fail with nothing written.
  for (const auto& item : items) total_bytes += item.svg.size();
  if (items.size() > kMaxItems || total_bytes > kMaxTotalSvgBytes) return fail(kBatchLimitsMessage);

  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  auto insert = prepare(db->get(), kInsertImported);
  if (!insert) return fail(insert.error());
  std::int64_t stored = 0;
  for (const auto& item : items) {
    // One bad item returns before the commit, so none of the batch is stored, not even the items
    // inserted before it.
    if (auto ok = check_item(item); !ok) return fail(ok.error());
    sqlite3_stmt* stmt = insert->get();
    sqlite3_reset(stmt);
    if (auto ok = bind_all(
            stmt, {item.id, item.name, item.title, item.svg, item.view_box, normalize_collection(item.collection)});
        !ok) {
      return fail(ok.error());
    }
    if (auto ok = run(stmt); !ok) return fail(ok.error());
    stored += sqlite3_changes(db->get());
  }
  insert->reset();
  if (auto ok = tx->commit(); !ok) return fail(ok.error());
  return stored;
}

Result<void> remove_illustration_job(const std::string& db_path, std::string_view id) {
  if (auto ok = validate_illustration_id(id); !ok) return ok;
  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  // A built-in id is only recorded as hidden; nothing else about it is stored.
  if (!is_imported(id)) return run_with_id(db->get(), {kHide}, id);
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  // The favourites table may not exist yet, since ensure_illustration_tables does not create it,
  // and the favourite delete below would fail without it.
  if (auto ok = exec(db->get(), kCreateFavorites); !ok) return ok;
  // Order matters: the row is copied into the trash before it is deleted from the imports, and its
  // favourite goes with it; all three commit together.
  for (const char* sql : {kMoveToTrash, kDeleteImported, kDeleteFavorite}) {
    if (auto ok = execute(db->get(), sql, {std::string(id)}); !ok) return ok;
  }
  return tx->commit();
}

Result<void> restore_illustration_job(const std::string& db_path, std::string_view id) {
  if (auto ok = validate_illustration_id(id); !ok) return ok;
  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  if (is_imported(id)) return run_with_id(db->get(), {kMoveFromTrash, kDeleteTrashed}, id);
  return run_with_id(db->get(), {kUnhide}, id);
}

Result<void> purge_illustration_job(const std::string& db_path, std::string_view id) {
  if (auto ok = validate_illustration_id(id); !ok) return ok;
  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  if (is_imported(id)) return run_with_id(db->get(), {kDeleteTrashed}, id);
  // The id leaves the hidden table and enters the purged one, so restore_hidden_illustrations_job,
  // which only clears hidden ids, no longer brings it back.
  return run_with_id(db->get(), {kUnhide, kPurge}, id);
}

Result<std::vector<std::string>> hidden_illustrations_job(const std::string& db_path) {
  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  return read_rows<std::string>(db->get(), kListHiddenAndPurged, {}, read_id_row);
}

Result<void> restore_hidden_illustrations_job(const std::string& db_path) {
  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  return exec(db->get(), kRestoreHidden);
}

Result<TrashedIllustrations> trashed_illustrations_job(const std::string& db_path) {
  auto db = ensure_illustration_tables(db_path);
  if (!db) return fail(db.error());
  // One snapshot for both lists.
  auto tx = Transaction::begin_read(db->get());
  if (!tx) return fail(tx.error());
  auto hidden = read_rows<std::string>(db->get(), kListHidden, {}, read_id_row);
  if (!hidden) return fail(hidden.error());
  auto imported = read_rows<ImportedSvg>(db->get(), kListTrashed, {}, read_imported_illustration_row);
  if (!imported) return fail(imported.error());
  return TrashedIllustrations{std::move(*hidden), std::move(*imported)};
}

}  // namespace kemrit::store
