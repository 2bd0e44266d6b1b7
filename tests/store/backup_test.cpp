/*
 * Tests for restore_backup_job, which replaces the live database's contents with a chosen backup,
 * and for remove_restore_leftovers. Helpers build databases through init_db plus raw SQL, and
 * own_rows dumps each application table with rowids and storage classes so two files can be
 * compared exactly. RestoreVersion checks that older schema versions end up as init_db's
 * migrations make them, and that newer ones are refused with the live file untouched. RestoreShape
 * feeds altered backups and checks either the refusal message or the resulting schema and rows.
 * After each restore, no ".kemrit-" file may remain beside the live one except the restore lock.
 */
#include "store/backup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/files.h"
#include "store/db.h"
#include "store/illustrations.h"
#include "store/prefs.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using testing::query_text;
using testing::raw_sql;
using testing::read_bytes;
using testing::TempDir;

// A database as this program writes it, holding one set of `icons` icons,
// then stamped with `version` (a backup from an older or newer program).
void write_database(const std::string& path, const std::string& prefix, int icons, int version) {
  // init_db builds the current schema and user_version is overwritten afterwards, so the tables
  // keep their current shape whatever version is stamped.
  ASSERT_TRUE(init_db(path).has_value());
  // Positional values for prefix, name, license, url and count, in column order; the prefix is
  // pasted into the SQL text as given.
  std::string sql = "INSERT INTO libraries VALUES('" + prefix + "','Set','MIT',''," + std::to_string(icons) + ");";
  for (int i = 0; i < icons; ++i) {
    // Icons are named icon-0 upward, each 24 by 24 with the same body.
    sql += "INSERT INTO icons(library,name,body,width,height) VALUES('" + prefix + "','icon-" + std::to_string(i) +
           "','<path d=\"M0 0h1\"/>',24,24);";
  }
  sql += "PRAGMA user_version=" + std::to_string(version) + ";";
  // The whole batch goes through one raw_sql call.
  raw_sql(path, sql);
}

// Files beside the live one that a restore makes for its own use (the lock
// file of restores stays by design).
std::vector<std::string> temporary_files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // Only names with the ".kemrit-" prefix count.
    if (name.starts_with(".kemrit-") && name != ".kemrit-restore.lock") names.push_back(name);
  }
  // Sorted so that comparisons do not depend on directory order.
  std::ranges::sort(names);
  return names;
}

// A backup with rows in every table of the application, rowids out of order
// where lists are ordered by them.
void write_full_backup(const std::string& path) {
  // Five icons with ids 1 to 5, which the rows below point at.
  write_database(path, "saved", 5, kSchemaVersion);
  // The tables made on first use, by their own operations.
  ASSERT_TRUE(load_app_prefs_job(path).has_value());
  ASSERT_TRUE(hidden_illustrations_job(path).has_value());
  ASSERT_TRUE(illustration_favorites_job(path).has_value());
  // Rowids such as 20, 10 and 15 go in out of order, so a restore that renumbers rows or copies
  // them in another order shows up in own_rows. Icon 2 becomes a favorite, and recent icons 3 and
  // 1 refer to existing icons.
  raw_sql(path,
          "UPDATE icons SET favorite=1 WHERE id=2;"
          "INSERT INTO projects(id,name) VALUES(4,'Site'),(9,'App');"
          "INSERT INTO project_assets(rowid,project_id,asset_key,title,kind,svg,license,source) VALUES"
          "(20,9,'icon:saved/icon-1','b','icon','<svg/>','MIT','saved'),"
          "(10,9,'icon:saved/icon-0','a','icon','<svg/>','MIT','saved'),"
          "(15,4,'illustration:pack/a','c','illustration','<svg/>','','pack');"
          "INSERT INTO recent_icons VALUES(3,100),(1,200);"
          "INSERT INTO icon_aliases(rowid,library,name,label) VALUES(8,'saved','icon-1','家'),(2,'saved','icon-2','x');"
          "INSERT INTO library_usage VALUES('saved','2024-01-01',2,1);"
          "INSERT INTO removed_libraries VALUES('gone');"
          "INSERT INTO app_prefs VALUES('kemrit-language','en'),('kemrit-theme','dark');"
          "INSERT INTO hidden_illustrations(rowid,id) VALUES(7,'pack/a'),(3,'pack/b');"
          "INSERT INTO purged_illustrations VALUES('pack/c');"
          "INSERT INTO imported_illustrations(rowid,id,name,title,svg,view_box,collection) VALUES"
          "(5,'imported/1','1','one','<svg/>','0 0 1 1','Mine'),(2,'imported/2','2','two','<svg/>','0 0 2 2','Mine');"
          "INSERT INTO trashed_imported_illustrations(rowid,id,name,title,svg,view_box,collection) VALUES"
          "(4,'imported/3','3','three','<svg/>','0 0 3 3','Old');"
          "INSERT INTO illustration_favorites VALUES('pack/z'),('imported/1');");
}

// Every row of every table of the application with its rowid, values
// with their storage class.
std::string own_rows(const std::string& path) {
  std::string out;
  // Derived search tables are not listed; the tests check them separately.
  for (const std::string table :
       {"libraries", "icons", "removed_libraries", "projects", "project_assets", "icon_aliases", "library_usage",
        "recent_icons", "app_prefs", "imported_illustrations", "trashed_imported_illustrations", "hidden_illustrations",
        "purged_illustrations", "illustration_favorites"}) {
    // Each row becomes its rowid and a JSON array of [value, type] pairs, so a text '5' and an
    // integer 5 compare as different. Rows are grouped and ordered by rowid.
    out += table + ":\n" +
           query_text(path, "SELECT rowid,json_group_array(json_array(value,type)) FROM (SELECT rowid AS r,* FROM " +
                                table + ") t, json_each(json_array(t.*)) GROUP BY r ORDER BY r");
  }
  return out;
}

struct RestoreCase {
  int backup_version;
  std::string error;  // empty: restored
};

// Without this printer gtest would show the parameter as raw bytes on failure; this names it by
// its version.
void PrintTo(const RestoreCase& c, std::ostream* out) { *out << "backup version " << c.backup_version; }

class RestoreVersion : public ::testing::TestWithParam<RestoreCase> {};

// Both this and kNotKemrit are compared verbatim with the returned error.
const std::string kNewer = "该备份来自更新版本的Kemrit，请升级后再恢复";

TEST_P(RestoreVersion, OlderMigratesSameRestoresNewerIsRefusedUntouched) {
  const auto& c = GetParam();
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 3, kSchemaVersion);
  // The backup holds five icons of another library, so a restore that merged instead of replacing
  // would leave both prefixes.
  write_database(backup, "saved", 5, c.backup_version);
  // Styles that the migrations of each version set differently: a custom
  // set's (which step 4 classifies and step 9 leaves), and a stale one.
  raw_sql(backup,
          "INSERT INTO icons(library,name,body,width,height,style) VALUES"
          "('custom-mine','home-fill','<path/>',24,24,'line'),('saved','home-fill','<path/>',24,24,'line'),"
          "('saved','log-in','<path/>',24,24,'fill');"
          "DELETE FROM icons_fts WHERE rowid=1");
  // What the migrations make of the backup file itself.
  const auto migrated = dir.file("migrated.sqlite");
  // A copy run through init_db shows what migrating the backup in place gives. It is skipped for
  // refused versions, which have nothing to compare against.
  std::filesystem::copy_file(backup, migrated);
  if (c.error.empty()) {
    ASSERT_TRUE(init_db(migrated).has_value());
  }
  // Byte snapshots prove that a refusal touches nothing and that the backup is only read.
  const std::string live_before = read_bytes(live);
  const std::string backup_before = read_bytes(backup);

  const auto result = restore_backup_job(live, backup);

  EXPECT_EQ(read_bytes(backup), backup_before);
  EXPECT_EQ(query_text(live, "PRAGMA integrity_check"), "ok\n");
  if (c.error.empty()) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(query_text(live, "PRAGMA user_version"), std::to_string(kSchemaVersion) + "\n");
    EXPECT_EQ(query_text(live, "SELECT prefix FROM libraries"), "saved\n");
    // The restored rows must equal the in-place migration's, so the restore and init_db have to
    // migrate alike.
    EXPECT_EQ(own_rows(live), own_rows(migrated));
    // Every icon's full-text rows, whatever the backup held.
    EXPECT_EQ(query_text(live, "SELECT rowid,name FROM icons_fts ORDER BY rowid"),
              query_text(live, "SELECT id,replace(name,'-',' ') FROM icons ORDER BY id"));
    // Eight rows: five icons from write_database plus the three inserted above.
    EXPECT_EQ(query_text(live, "SELECT count(*) FROM icons_fts"), "8\n");
    // The "log in" row must carry keywords, not only its name.
    EXPECT_EQ(query_text(live, "SELECT keywords LIKE '%登录%' FROM icons_fts WHERE name='log in'"), "1\n");
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(read_bytes(live), live_before);
    EXPECT_EQ(query_text(live, "PRAGMA user_version"), std::to_string(kSchemaVersion) + "\n");
    // The live file keeps its own library and its three icons.
    EXPECT_EQ(query_text(live, "SELECT prefix FROM libraries"), "live\n");
    EXPECT_EQ(query_text(live, "SELECT count(*) FROM icons"), "3\n");
  }
  // No leftovers in either outcome.
  EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
}

// Every version from 0 to 8 and the current one restore, while one above current and 42 are
// refused. The name generator turns each case into version_N.
INSTANTIATE_TEST_SUITE_P(Versions, RestoreVersion,
                         ::testing::Values(RestoreCase{0, ""}, RestoreCase{1, ""}, RestoreCase{2, ""},
                                           RestoreCase{3, ""}, RestoreCase{4, ""}, RestoreCase{5, ""},
                                           RestoreCase{6, ""}, RestoreCase{7, ""}, RestoreCase{8, ""},
                                           RestoreCase{kSchemaVersion, ""}, RestoreCase{kSchemaVersion + 1, kNewer},
                                           RestoreCase{42, kNewer}),
                         [](const auto& info) { return "version_" + std::to_string(info.param.backup_version); });

// The version is asked before the columns: a newer schema may have changed
// them, and "not a Kemrit backup" would send the user the wrong way.
TEST(RestoreBackup, NewerBackupWithChangedColumnsIsStillNamedNewer) {
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 2, kSchemaVersion);
  write_database(backup, "saved", 2, 42);
  // Without the count column the file no longer has the expected shape.
  raw_sql(backup, "ALTER TABLE libraries DROP COLUMN count;");

  const auto result = restore_backup_job(live, backup);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kNewer);
  // The live data is left as it was.
  EXPECT_EQ(query_text(live, "SELECT prefix FROM libraries"), "live\n");
}

struct ShapeCase {
  std::string label;
  std::string sql;    // on the full backup
  std::string error;  // empty: restored
  // Queries on the live file after the restore, with their rows.
  std::vector<std::pair<std::string, std::string>> checks;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.label; }

// Returned for any backup whose tables, columns or values do not have the expected shape.
const std::string kNotKemrit = "所选文件不是Kemrit的数据备份";

// The same table made again with another definition and the old rows.
std::string redefined(const std::string& table, const std::string& definition, const std::string& columns = "*") {
  return "CREATE TABLE redefined" + definition + ";INSERT INTO redefined SELECT " + columns + " FROM " + table +
         ";DROP TABLE " + table + ";ALTER TABLE redefined RENAME TO " + table + ";";
}

// Indexes on style are dropped first, since SQLite refuses to drop a column that an index uses.
const std::string kStyleIndexes =
    "DROP INDEX icons_style_library_name;DROP INDEX icons_search_row;DROP INDEX icons_name_library;";

class RestoreShape : public ::testing::TestWithParam<ShapeCase> {};

// Values are taken when they convert without loss: integer text, even with spaces around it, and
// whole reals become integers, and numbers in text columns become text. The following are refused:
// text that is no integer, fractions, integers past 64 bits, blobs, NULL keys or NOT NULL values,
// repeated keys, missing or generated columns, a style column missing at version 4,
// hidden_illustrations without rowids, and a table where rowid, oid and _rowid_ are all columns.
TEST_P(RestoreShape, RowsGoIntoTheApplicationsOwnTablesOrTheBackupIsRefused) {
  const auto& c = GetParam();
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 3, kSchemaVersion);
  write_full_backup(backup);
  // The change is applied to a full backup at the current version, unless the SQL stamps another
  // one.
  raw_sql(backup, c.sql);
  const std::string live_before = read_bytes(live);

  const auto result = restore_backup_job(live, backup);

  // Checked before branching so that refused restores must also clean up after themselves.
  EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
  if (!c.error.empty()) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(read_bytes(live), live_before);
    return;
  }
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(query_text(live, "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(query_text(live, "PRAGMA user_version"), std::to_string(kSchemaVersion) + "\n");
  // Each table as the application makes it, whatever the backup declared.
  TempDir fresh_dir;
  const auto fresh = fresh_dir.file("fresh.sqlite");
  write_full_backup(fresh);
  const std::string schema = "SELECT type,name,sql FROM sqlite_master ORDER BY name";
  EXPECT_EQ(query_text(live, schema), query_text(fresh, schema));
  // Among accepted shapes, rows pointing at a missing icon or project are dropped, a missing
  // collection gets a default, and a style missing at version 3 is derived from names. Icons and
  // projects without rowids keep their ids, rows are placed by the real rowid when columns named
  // rowid and oid hide it, and full-text and search data are rebuilt.
  for (const auto& [sql, rows] : c.checks) EXPECT_EQ(query_text(live, sql), rows) << sql;
}

// Column values are written as SQLite's quote() gives them.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RestoreShape,
    ::testing::Values(
        ShapeCase{"numbers and texts in each other's columns",
                  redefined("libraries", "(prefix TEXT PRIMARY KEY,name ANY,license TEXT,url TEXT,count TEXT) STRICT") +
                      "UPDATE libraries SET count=' 5 ', name=12;" +
                      redefined("library_usage", "(prefix TEXT NOT NULL,day,copies,exports,PRIMARY KEY(prefix,day))") +
                      "UPDATE library_usage SET day=20240101.5, copies='2', exports=3.0",
                  "",
                  {{"SELECT quote(name),quote(count) FROM libraries", "'12'|5\n"},
                   {"SELECT quote(day),quote(copies),quote(exports) FROM library_usage", "'20240101.5'|2|3\n"}}},
        ShapeCase{"a text that is no integer", "UPDATE icons SET width='24px' WHERE id=1", kNotKemrit, {}},
        ShapeCase{"a real with a fraction", "UPDATE recent_icons SET used_at=1.5", kNotKemrit, {}},
        ShapeCase{"an integer beyond 64 bits", "UPDATE icons SET height='9223372036854775808'", kNotKemrit, {}},
        ShapeCase{"a blob", "UPDATE icons SET body=CAST(body AS BLOB) WHERE id=3", kNotKemrit, {}},
        ShapeCase{"a key that is NULL", "INSERT INTO app_prefs VALUES(NULL,'x')", kNotKemrit, {}},
        ShapeCase{"NULL in a NOT NULL column",
                  redefined("projects", "(id INTEGER PRIMARY KEY,name TEXT)") + "INSERT INTO projects VALUES(11,NULL)",
                  kNotKemrit,
                  {}},
        ShapeCase{"a key that repeats",
                  redefined("removed_libraries", "(prefix TEXT)") + "INSERT INTO removed_libraries VALUES('gone')",
                  kNotKemrit,
                  {}},
        ShapeCase{"rows whose icon or project is missing",
                  "INSERT INTO recent_icons VALUES(99,300);"
                  "INSERT INTO project_assets VALUES(77,'k','t','icon','<svg/>','','')",
                  "",
                  {{"SELECT icon_id FROM recent_icons ORDER BY icon_id", "1\n3\n"},
                   {"SELECT rowid,project_id FROM project_assets ORDER BY rowid", "10|9\n15|4\n20|9\n"}}},
        ShapeCase{
            "a column of ours missing", "DROP TABLE app_prefs; CREATE TABLE app_prefs(k TEXT, v TEXT)", kNotKemrit, {}},
        ShapeCase{"a column of ours computed",
                  redefined("illustration_favorites", "(x TEXT, id TEXT GENERATED ALWAYS AS (x || '/1'))", "id"),
                  kNotKemrit,
                  {}},
        ShapeCase{"collection missing from an older file",
                  "ALTER TABLE imported_illustrations DROP COLUMN collection;"
                  "ALTER TABLE trashed_imported_illustrations DROP COLUMN collection",
                  "",
                  {{"SELECT rowid,collection FROM imported_illustrations ORDER BY rowid", "2|我的导入\n5|我的导入\n"}}},
        ShapeCase{"style missing at version 3",
                  kStyleIndexes + "ALTER TABLE icons DROP COLUMN style; UPDATE icons SET name='home-fill' WHERE id=4;"
                                  "PRAGMA user_version=3",
                  "",
                  {{"SELECT id,style FROM icons WHERE id IN (3,4)", "3|other\n4|fill\n"}}},
        ShapeCase{"style missing at version 4",
                  kStyleIndexes + "ALTER TABLE icons DROP COLUMN style; PRAGMA user_version=4",
                  kNotKemrit,
                  {}},
        ShapeCase{"hidden illustrations without rowids",
                  redefined("hidden_illustrations", "(id TEXT PRIMARY KEY) WITHOUT ROWID"),
                  kNotKemrit,
                  {}},
        ShapeCase{"icons and projects without rowids",
                  redefined("icons",
                            "(id INTEGER PRIMARY KEY,library TEXT NOT NULL,name TEXT NOT NULL,body TEXT NOT NULL,"
                            "width INTEGER NOT NULL,height INTEGER NOT NULL,favorite INTEGER NOT NULL DEFAULT 0,"
                            "style TEXT NOT NULL DEFAULT 'line') WITHOUT ROWID") +
                      redefined("projects", "(id INTEGER PRIMARY KEY,name TEXT NOT NULL UNIQUE) WITHOUT ROWID"),
                  "",
                  {{"SELECT id,name FROM projects", "4|Site\n9|App\n"},
                   {"SELECT id,name FROM icons WHERE favorite=1", "2|icon-1\n"}}},
        ShapeCase{
            "columns that take the rowid's names",
            redefined("hidden_illustrations", "(id TEXT PRIMARY KEY,rowid INTEGER,oid INTEGER)", "id,-rowid,-rowid") +
                "DELETE FROM hidden_illustrations; INSERT INTO hidden_illustrations(_rowid_,id,rowid,oid) "
                "VALUES(7,'pack/a',1,1),(3,'pack/b',2,2)",
            "",
            {{"SELECT rowid,id FROM hidden_illustrations ORDER BY rowid", "3|pack/b\n7|pack/a\n"}}},
        ShapeCase{"every name of the rowid taken",
                  redefined("app_prefs", "(key TEXT PRIMARY KEY,value TEXT,rowid,oid,_ROWID_)", "key,value,1,2,3"),
                  kNotKemrit,
                  {}},
        ShapeCase{"derived search data changed",
                  "DELETE FROM icons_fts; UPDATE search_terms SET terms=CAST('zz'||char(10) AS BLOB);"
                  "ANALYZE; UPDATE sqlite_stat1 SET stat='1 1'",
                  "",
                  {{"SELECT count(*) FROM icons_fts WHERE icons_fts MATCH 'icon'", "5\n"},
                   {"SELECT count(*) FROM sqlite_master WHERE name LIKE 'sqlite_stat%'", "0\n"},
                   {"SELECT CAST(terms AS TEXT) LIKE '%icon%' FROM search_terms", "1\n"}}},
        ShapeCase{"tables, views and columns of others",
                  "CREATE TABLE notes(x); INSERT INTO notes VALUES('left');"
                  "CREATE VIEW every_icon AS SELECT * FROM icons;"
                  "ALTER TABLE icons ADD COLUMN extra TEXT NOT NULL DEFAULT 'x'",
                  "",
                  {{"SELECT count(*) FROM icons", "5\n"}}}),
    [](const auto& info) {
      // Parameter names may hold only letters, digits and underscores, so every other character
      // becomes an underscore: "a blob" gives "a_blob".
      std::string name;
      for (char ch : info.param.label) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// A backup as this program writes it comes back row for row, rowids and
// storage classes included.
TEST(RestoreBackup, EveryRowKeepsItsRowidAndValues) {
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 3, kSchemaVersion);
  write_full_backup(backup);
  ASSERT_TRUE(restore_backup_job(live, backup).has_value());
  // The backup itself is the expectation: every row comes back with its rowid and storage class,
  // out-of-order rowids included.
  EXPECT_EQ(own_rows(live), own_rows(backup));
}

// What a restore killed midway leaves: its staging file with SQLite's side
// files, up to the backup's size. Files that only look alike stay.
TEST(RestoreLeftovers, RemovedOnlyWhileNoRestoreRuns) {
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 2, kSchemaVersion);
  write_database(backup, "saved", 3, kSchemaVersion);
  // The staging file and the journal, shared-memory and write-ahead side files SQLite may create
  // next to it.
  const std::vector<std::string> staging = {
      ".kemrit-restore-0badc0de12345678.tmp", ".kemrit-restore-0badc0de12345678.tmp-journal",
      ".kemrit-restore-0badc0de12345678.tmp-shm", ".kemrit-restore-0badc0de12345678.tmp-wal"};
  // Names that differ from the staging pattern in prefix, middle or suffix; all of them must
  // survive.
  const std::vector<std::string> others = {".kemrit-backup-0badc0de12345678.tmp", ".kemrit-restore-notes.txt",
                                           ".kemrit-restore-x.tmp-old"};
  auto write_all = [&](const std::vector<std::string>& names) {
    for (const auto& name : names) ASSERT_TRUE(files::write_file(dir.path() / name, "staged pages"));
  };
  write_all(staging);
  write_all(others);
  // A directory with a staging-like name is kept as well.
  std::filesystem::create_directory(dir.path() / ".kemrit-restore-folder.tmp");
  std::vector<std::string> everything = staging;
  everything.insert(everything.end(), others.begin(), others.end());
  everything.push_back(".kemrit-restore-folder.tmp");
  std::ranges::sort(everything);

  {
    // A restore running in another process holds the lock of the folder.
    files::Fd running(::open(dir.file(".kemrit-restore.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    // While another process holds the lock shared, removal leaves everything in place.
    ASSERT_EQ(::flock(running.get(), LOCK_SH), 0);
    remove_restore_leftovers(live);
    EXPECT_EQ(temporary_files(dir), everything);
    // Another restore meanwhile leaves them too, and nothing of its own.
    ASSERT_TRUE(restore_backup_job(live, backup).has_value());
    EXPECT_EQ(temporary_files(dir), everything);
  }
  // With the lock released, only the four staging files are removed.
  remove_restore_leftovers(live);
  std::vector<std::string> kept = others;
  kept.push_back(".kemrit-restore-folder.tmp");
  std::ranges::sort(kept);
  EXPECT_EQ(temporary_files(dir), kept);

  // A restore removes them first.
  write_all(staging);
  ASSERT_TRUE(restore_backup_job(live, backup).has_value());
  EXPECT_EQ(temporary_files(dir), kept);
  EXPECT_EQ(query_text(live, "SELECT prefix FROM libraries"), "saved\n");
}

}  // namespace
}  // namespace kemrit::store
