#pragma once
// Backups: the whole database exported into one compact SQLite file at a
// path the user picks, and such a file restored over the live database.
//
// Neither may be what destroys the user's data. An export writes a new file
// beside the destination and renames it over the old one only when it is
// complete and on disk, and never replaces the live database or its side
// files. A restore checks the file (opened read-only, never copied as raw
// bytes) before anything touches the live database, and refuses one written
// by a newer program (a schema this build does not know). It then builds the
// new content beside the live file: the application's own tables, made as
// init_db and the first uses make them, take the backup's rows (rowids
// included, each value as our column takes it, or the backup is refused),
// then the same migrations as a live file of the backup's version gets.
// What the search derives from the icons is always made again, never taken
// from the backup, and tables the application does not know stay behind.
// Only that file replaces the content, in one transaction through SQLite's
// online backup API: other connections, MCP processes included, see the old
// content or the new one whole, and any failure leaves the live database as
// it was.
#include <string>

#include "common/result.h"

namespace kemrit::store {

Result<void> export_backup_job(const std::string& db_path, const std::string& dest_path);
Result<void> restore_backup_job(const std::string& db_path, const std::string& src_path);

// Removes the staging files that a restore killed midway left beside the
// database (each up to the backup's size), unless a restore is running there
// now, in this process or another. Every restore does it first too.
void remove_restore_leftovers(const std::string& db_path);

}  // namespace kemrit::store
