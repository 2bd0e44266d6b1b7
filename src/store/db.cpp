#include "store/db.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "store/fts.h"
#include "store/search_tables.h"
#include "styles/styles.h"

namespace kemrit::store {

namespace {

// A connection serves one job on one thread, so it needs no mutex of its own.
constexpr int kReadWriteFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY;
// Busy timeouts of the connection kinds.
constexpr int kLongBusyMs = 15000;
constexpr int kShortBusyMs = 5000;

// The schema batch: the journal mode first (see enter_wal_mode), then the
// rest as one text.
constexpr const char* kWalMode = "PRAGMA journal_mode=WAL;";
constexpr const char* kSchema =
    "PRAGMA foreign_keys=ON;\n"
    "CREATE TABLE IF NOT EXISTS libraries(prefix TEXT PRIMARY KEY,name TEXT NOT NULL,license TEXT "
    "NOT NULL,url TEXT NOT NULL,count INTEGER NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS icons(id INTEGER PRIMARY KEY,library TEXT NOT NULL,name TEXT NOT "
    "NULL,body TEXT NOT NULL,width INTEGER NOT NULL,height INTEGER NOT NULL,favorite INTEGER NOT "
    "NULL DEFAULT 0,UNIQUE(library,name));\n"
    "CREATE INDEX IF NOT EXISTS icons_library_name ON icons(library,name);\n"
    "CREATE INDEX IF NOT EXISTS icons_favorite ON icons(favorite) WHERE favorite=1;\n"
    "CREATE TABLE IF NOT EXISTS removed_libraries(prefix TEXT PRIMARY KEY);\n"
    "CREATE TABLE IF NOT EXISTS projects(id INTEGER PRIMARY KEY,name TEXT NOT NULL UNIQUE);\n"
    "CREATE TABLE IF NOT EXISTS project_assets(project_id INTEGER NOT NULL REFERENCES projects(id) "
    "ON DELETE CASCADE,asset_key TEXT NOT NULL,title TEXT NOT NULL,kind TEXT NOT NULL,svg TEXT NOT "
    "NULL,license TEXT NOT NULL,source TEXT NOT NULL,PRIMARY KEY(project_id,asset_key));\n"
    "CREATE TABLE IF NOT EXISTS icon_aliases(library TEXT NOT NULL,name TEXT NOT NULL,label TEXT "
    "NOT NULL,PRIMARY KEY(library,name,label));\n"
    "CREATE INDEX IF NOT EXISTS icon_aliases_label ON icon_aliases(label);\n"
    "CREATE TABLE IF NOT EXISTS library_usage(prefix TEXT NOT NULL,day TEXT NOT NULL,copies "
    "INTEGER NOT NULL,exports INTEGER NOT NULL,PRIMARY KEY(prefix,day));\n"
    "CREATE TABLE IF NOT EXISTS recent_icons(icon_id INTEGER PRIMARY KEY REFERENCES icons(id) ON "
    "DELETE CASCADE,used_at INTEGER NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS recent_icons_used_at ON recent_icons(used_at DESC);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS icons_fts USING fts5(name,keywords,prefix='2 3 4');\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS icons_vocab USING fts5vocab(icons_fts,'row');\n";

Result<Db> open_with(const std::string& path, int flags, int busy_ms) {
  if (path.find('\0') != std::string::npos) return fail(sqlite3_errstr(SQLITE_CANTOPEN));
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    return fail(raw ? error_text(raw) : std::string(sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(raw, 1);
  // This SQLite build leaves foreign keys off by default; the cascades of
  // recent_icons and project_assets must hold on every connection.
  int enabled = 0;
  if (sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enabled) != SQLITE_OK ||
      sqlite3_busy_timeout(raw, busy_ms) != SQLITE_OK) {
    return fail(error_text(raw));
  }
  return db;
}

// Turning a new file into a write-ahead-log file needs it to itself for a
// moment; when another connection is doing the same, SQLite answers "database
// is locked" at once instead of waiting (waiting could deadlock). Tried again
// until the busy timeout has passed, as SQLite's own busy handler would.
Result<void> enter_wal_mode(sqlite3* db) {
  int waited_ms = 0;
  for (int pause_ms = 1;; pause_ms = std::min(pause_ms * 2, 50)) {
    auto done = try_exec(db, kWalMode);
    if (done) return {};
    if (done.error().kind != DbFailure::busy || waited_ms >= kLongBusyMs) {
      return fail(std::move(done.error().text));
    }
    waited_ms += sqlite3_sleep(pause_ms);
  }
}

Result<void> set_version(sqlite3* db, int version) {
  const std::string sql = "PRAGMA user_version=" + std::to_string(version);
  return exec(db, sql.c_str());
}

struct IconRef {
  std::int64_t id;
  std::string library;
  std::string name;
};

// Reads the whole list first so that the reading statement is closed before
// the first update.
Result<std::vector<IconRef>> read_icon_refs(sqlite3* db, const char* sql) {
  return read_rows<IconRef>(db, sql, {}, [](sqlite3_stmt* stmt) -> Result<IconRef> {
    auto row = read_columns<std::int64_t, std::string, std::string>(stmt);
    if (!row) return fail(row.error());
    auto& [id, library, name] = *row;
    return IconRef{id, std::move(library), std::move(name)};
  });
}

Result<void> classify_all(sqlite3* db, const char* select_sql) {
  auto refs = read_icon_refs(db, select_sql);
  if (!refs) return fail(refs.error());
  auto update = prepare(db, "UPDATE icons SET style=?1 WHERE id=?2");
  if (!update) return fail(update.error());
  for (const auto& ref : *refs) {
    sqlite3_stmt* stmt = update->get();
    sqlite3_reset(stmt);
    if (auto ok = bind(stmt, 1, styles::classify_style(ref.library, ref.name)); !ok) return ok;
    if (auto ok = bind(stmt, 2, ref.id); !ok) return ok;
    if (auto ok = run(stmt); !ok) return ok;
  }
  return {};
}

Result<bool> has_style_column(sqlite3* db) {
  auto stmt = prepare(db, "PRAGMA table_info(icons)");
  if (!stmt) return fail(stmt.error());
  for (;;) {
    auto row = step(stmt->get());
    if (!row) return fail(row.error());
    if (!*row) return false;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), 1));
    if (name && std::string_view(name) == "style") return true;
  }
}

// One migration step: a write transaction that re-reads the version inside
// it and leaves everything alone when another process (the desktop start and
// `vellox --mcp` run init_db on a first start at the same time) has already
// taken the file to `target` or beyond. The version read before the lock was
// taken can be stale by then.
template <class Body>
Result<void> run_step(sqlite3* db, std::int64_t target, Body body) {
  auto tx = Transaction::begin(db);
  if (!tx) return fail(tx.error());
  auto version = schema_version(db);
  if (!version) return fail(version.error());
  if (*version >= target) return {};  // rolled back: nothing was written
  if (auto ok = body(*version); !ok) return ok;
  if (auto ok = set_version(db, static_cast<int>(target)); !ok) return ok;
  return tx->commit();
}

// Style column and classification of every icon (custom sets included).
Result<void> step_4(sqlite3* db) {
  return run_step(db, 4, [db](std::int64_t version) -> Result<void> {
    // Checked under the write lock, so that two processes never both add it.
    auto has_style = has_style_column(db);
    if (!has_style) return fail(has_style.error());
    if (!*has_style) {
      if (auto ok = exec(db, "ALTER TABLE icons ADD COLUMN style TEXT NOT NULL DEFAULT 'line'"); !ok) return ok;
    }
    if (auto ok = classify_all(db, "SELECT id,library,name FROM icons"); !ok) return ok;
    if (auto ok = exec(db, "CREATE INDEX IF NOT EXISTS icons_style_library_name ON icons(style,library,name)"); !ok) {
      return ok;
    }
    if (version < 2) {
      if (auto ok = exec(db, "DELETE FROM icons_fts"); !ok) return ok;
      if (auto ok = rebuild_icon_fts(db, std::nullopt); !ok) return ok;
    }
    return {};
  });
}

// Full-text rows rebuilt for every icon.
Result<void> step_7(sqlite3* db) {
  return run_step(db, 7, [db](std::int64_t) -> Result<void> {
    if (auto ok = exec(db, "DELETE FROM icons_fts"); !ok) return ok;
    return rebuild_icon_fts(db, std::nullopt);
  });
}

// Classification renewed, custom sets excepted (their style is the user's).
Result<void> step_9(sqlite3* db) {
  return run_step(db, 9, [db](std::int64_t) -> Result<void> {
    return classify_all(db, "SELECT id,library,name FROM icons WHERE library NOT LIKE 'custom-%'");
  });
}

}  // namespace

Result<Db> open_db(const std::string& path) { return open_with(path, kReadWriteFlags, kLongBusyMs); }

Result<Db> open_db_with_foreign_keys(const std::string& path) {
  auto db = open_with(path, kReadWriteFlags, kShortBusyMs);
  if (!db) return db;
  if (auto ok = exec(db->get(), "PRAGMA foreign_keys=ON"); !ok) return fail(ok.error());
  return db;
}

Result<Db> open_search_db(const std::string& path) { return open_with(path, kReadOnlyFlags, kLongBusyMs); }

Result<Db> open_checked_out_search_db(const std::string& path) {
  return open_with(path, kReadOnlyFlags | SQLITE_OPEN_NOMUTEX, kLongBusyMs);
}

Result<Db> open_backup_check_db(const std::string& path) { return open_with(path, kReadOnlyFlags, kShortBusyMs); }

Result<std::int64_t> schema_version(sqlite3* db) {
  auto row = read_one_row<std::int64_t>(db, "PRAGMA user_version", {});
  if (!row) return fail(row.error());
  return std::get<0>(*row);
}

Result<void> init_db(const std::string& path) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  return init_db(db->get());
}

Result<void> init_db(sqlite3* db) {
  if (auto ok = enter_wal_mode(db); !ok) return ok;
  if (auto ok = exec(db, kSchema); !ok) return ok;
  auto version = schema_version(db);
  if (!version) return fail(version.error());
  // The version read here only picks the steps that may be due; each step
  // checks again under the write lock.
  const std::int64_t stored = *version;
  if (stored < 4) {
    if (auto ok = step_4(db); !ok) return ok;
  }
  if (stored < 7) {
    if (auto ok = step_7(db); !ok) return ok;
  }
  if (stored < 9) {
    if (auto ok = step_9(db); !ok) return ok;
  }
  // Only the search's speed depends on these; a file that cannot take them
  // (another object of the same name, say) is searched without them.
  (void)add_search_tables(db);
  return {};
}

}  // namespace kemrit::store
