/*
 * Keeps application preferences as key–value text rows in an app_prefs table of the main database.
 * Both jobs create the table first if it is missing, so they work on a database that has never
 * held preferences. Loading returns every row as an AppPrefs built from the key–value pairs;
 * saving writes each given pair inside one transaction.
 */
#include "store/prefs.h"

#include "store/db.h"
#include "store/sqlite.h"

namespace kemrit::store {

namespace {

constexpr const char* kCreatePrefs = "CREATE TABLE IF NOT EXISTS app_prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)";
constexpr const char* kLoadPrefs = "SELECT key, value FROM app_prefs";
// INSERT OR REPLACE on the primary key overwrites an existing value; keys absent from the saved
// prefs are left in the table, not deleted.
constexpr const char* kSavePref = "INSERT OR REPLACE INTO app_prefs(key, value) VALUES(?1, ?2)";

}  // namespace

Result<void> create_app_prefs_table(sqlite3* db) { return exec(db, kCreatePrefs); }

Result<AppPrefs> load_app_prefs_job(const std::string& db_path) {
  auto db = open_db(db_path);
  if (!db) return fail(db.error());
  if (auto ok = create_app_prefs_table(db->get()); !ok) return fail(ok.error());
  using Entry = std::pair<std::string, std::string>;
  auto rows = read_rows<Entry>(db->get(), kLoadPrefs, {}, [](sqlite3_stmt* stmt) -> Result<Entry> {
    auto row = read_columns<std::string, std::string>(stmt);
    if (!row) return fail(row.error());
    return Entry{std::move(std::get<0>(*row)), std::move(std::get<1>(*row))};
  });
  if (!rows) return fail(rows.error());
  return AppPrefs(std::make_move_iterator(rows->begin()), std::make_move_iterator(rows->end()));
}

Result<void> save_app_prefs_job(const std::string& db_path, const AppPrefs& prefs) {
  auto db = open_db(db_path);
  if (!db) return fail(db.error());
  if (auto ok = create_app_prefs_table(db->get()); !ok) return ok;
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  auto stmt = prepare(db->get(), kSavePref);
  if (!stmt) return fail(stmt.error());
  for (const auto& [key, value] : prefs) {
    // Resets the one prepared statement so it can be rebound for the next pair.
    sqlite3_reset(stmt->get());
    if (auto ok = bind(stmt->get(), 1, std::string_view(key)); !ok) return ok;
    if (auto ok = bind(stmt->get(), 2, std::string_view(value)); !ok) return ok;
    if (auto ok = run(stmt->get()); !ok) return ok;
  }
  return tx->commit();
}

}  // namespace kemrit::store
