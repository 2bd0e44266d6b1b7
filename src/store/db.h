#pragma once
// The database file: its connection kinds and the schema set-up with its
// migrations. Every operation opens its own connection from the path and
// closes it before returning; nothing is pooled or shared between threads.
#include <string>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

inline constexpr int kSchemaVersion = 9;

// Read-write, create, URI names, no connection mutex; 15 s busy timeout.
Result<Db> open_db(const std::string& path);
// As open_db with a 5 s busy timeout and "PRAGMA foreign_keys=ON" run after opening.
Result<Db> open_db_with_foreign_keys(const std::string& path);
// Read-only, 15 s busy timeout: the search's connection.
Result<Db> open_search_db(const std::string& path);
// The same without SQLite's connection mutex, which every call on the
// connection would take: for connections that one thread at a time checks
// out (store/search_connections.h).
Result<Db> open_checked_out_search_db(const std::string& path);
// Read-only, 5 s busy timeout: the check of a backup file before a restore.
Result<Db> open_backup_check_db(const std::string& path);

// Brings any file (new, older or current) to the current schema version.
Result<void> init_db(const std::string& path);
// The same on a connection already open (an in-memory database, say).
Result<void> init_db(sqlite3* db);

// The file's user_version.
Result<std::int64_t> schema_version(sqlite3* db);

}  // namespace kemrit::store
