#pragma once
// Stored preferences: the page's settings that travel with a backup, as
// opaque key and value texts in the table app_prefs (created on first use).
#include <map>
#include <string>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

using AppPrefs = std::map<std::string, std::string>;

// On an open connection, as both operations do first.
Result<void> create_app_prefs_table(sqlite3* db);

// Every stored entry.
Result<AppPrefs> load_app_prefs_job(const std::string& db_path);
// Stores each entry of `prefs`, replacing the value of a key stored before;
// keys that `prefs` does not name stay as they are.
Result<void> save_app_prefs_job(const std::string& db_path, const AppPrefs& prefs);

}  // namespace kemrit::store
