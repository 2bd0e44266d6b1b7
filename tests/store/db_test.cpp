/*
 * Exercises init_db, which brings a SQLite file up to schema version 9 one step at a time, and the
 * open_* functions that hand out connections. Fixtures are written with raw_sql at an older
 * user_version, then init_db runs and query_text reads the result back as one line per row, with
 * columns joined by '|'. Each step commits on its own. A failing step therefore leaves the version
 * at the last committed step, and a later call resumes from there. Errors come back as SQLite's
 * own message text.
 */
#include "store/db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using testing::query_text;
using testing::raw_sql;
using testing::read_bytes;
using testing::TempDir;

TEST(SqliteBuild, HasFts5AndVocabularyTables) {
  TempDir dir;
  const auto path = dir.file("features.sqlite");
  // A two-character prefix index plus a row-level vocabulary table; if the linked SQLite lacks
  // either module, this fails here with a plain SQL error.
  raw_sql(path,
          "CREATE VIRTUAL TABLE t USING fts5(a, prefix='2');"
          "CREATE VIRTUAL TABLE v USING fts5vocab(t,'row');"
          "INSERT INTO t VALUES('arrow left');");
  // The 'row' vocabulary lists each distinct term once, sorted, and 'arrow left' splits into two
  // terms.
  EXPECT_EQ(query_text(path, "SELECT term FROM v ORDER BY term"), "arrow\nleft\n");
  // A quoted string followed by * is a prefix query, so "arr"* reaches 'arrow' in row 1.
  EXPECT_EQ(query_text(path, "SELECT rowid FROM t WHERE t MATCH '\"arr\"*'"), "1\n");
}

TEST(InitDb, NewFileEndsAtCurrentVersionInWalModeWithWholeSchema) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  ASSERT_TRUE(init_db(path).has_value());

  // A new file runs every step and ends at 9, the current version.
  EXPECT_EQ(query_text(path, "PRAGMA user_version"), "9\n");
  EXPECT_EQ(query_text(path, "PRAGMA journal_mode"), "wal\n");
  // Names starting with sqlite_ are internal, and names starting with icons_fts_ are the shadow
  // tables FTS5 creates for icons_fts, so neither kind is listed.
  EXPECT_EQ(query_text(path,
                       "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                       "AND name NOT LIKE 'icons_fts_%' ORDER BY name"),
            "table|icon_aliases\n"
            "index|icon_aliases_label\n"
            "table|icons\n"
            "index|icons_favorite\n"
            "table|icons_fts\n"
            "index|icons_library_name\n"
            "index|icons_name_library\n"  // the search's own (search_tables.h)
            "index|icons_search_row\n"    // the search's own
            "index|icons_style_library_name\n"
            "table|icons_vocab\n"
            "table|libraries\n"
            "table|library_usage\n"
            "table|project_assets\n"
            "table|projects\n"
            "table|recent_icons\n"
            "index|recent_icons_used_at\n"
            "table|removed_libraries\n"
            "table|search_terms\n");  // the search's own
  // notnull 1 with the quoted default means any row inserted without a style reads 'line'.
  EXPECT_EQ(query_text(path,
                       "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('icons') "
                       "WHERE name='style'"),
            "style|TEXT|1|'line'\n");
  EXPECT_EQ(query_text(path, "SELECT count(*) FROM icons_fts"), "0\n");
  // The write-ahead log sits beside the database as the path plus -wal.
  EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
}

TEST(InitDb, CurrentFileIsLeftAsItIs) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  ASSERT_TRUE(init_db(path).has_value());
  // A second call on a file already at version 9 runs no step and still succeeds.
  ASSERT_TRUE(init_db(path).has_value());
  EXPECT_EQ(query_text(path, "PRAGMA user_version"), "9\n");
}

// Six connections bringing one new file up at the same moment (the desktop
// start and MCP servers on a first start): each step is done once, by one of
// them, and none fails for what another already did.
TEST(InitDb, ConcurrentFirstRunsAllSucceed) {
  // Each round uses a fresh file, so every round is a first start.
  constexpr int kProcesses = 6;
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    TempDir dir;
    const auto path = dir.file("icons.sqlite");
    // The latch holds every thread until all six have arrived, so the init_db calls begin
    // together.
    std::latch start(kProcesses);
    // Sized before any thread starts, so each thread writes only its own slot and the vector never
    // reallocates under them.
    std::vector<Result<void>> results(kProcesses);
    std::vector<std::thread> threads;
    for (int i = 0; i < kProcesses; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = init_db(path);
      });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < kProcesses; ++i) {
      EXPECT_TRUE(results[i].has_value()) << "round " << round << ": " << results[i].error();
    }
    EXPECT_EQ(query_text(path, "PRAGMA user_version"), "9\n");
    // Exactly one style column remains: the column-adding step took effect once, not once per
    // connection.
    EXPECT_EQ(query_text(path, "SELECT count(*) FROM pragma_table_info('icons') WHERE name='style'"), "1\n");
  }
}

// A file of an older schema: three icons (one of a custom set), styles that
// no classification gives, and a full-text row that belongs to no icon.
void write_versioned_fixture(const std::string& path, int version, bool with_style) {
  // Only the tables an early file had: no style column, and an icons_fts with its own prefix
  // setting.
  std::string sql =
      "CREATE TABLE libraries(prefix TEXT PRIMARY KEY,name TEXT NOT NULL,license TEXT NOT NULL,"
      "url TEXT NOT NULL,count INTEGER NOT NULL);"
      "CREATE TABLE icons(id INTEGER PRIMARY KEY,library TEXT NOT NULL,name TEXT NOT NULL,"
      "body TEXT NOT NULL,width INTEGER NOT NULL,height INTEGER NOT NULL,"
      "favorite INTEGER NOT NULL DEFAULT 0,UNIQUE(library,name));"
      "CREATE VIRTUAL TABLE icons_fts USING fts5(name,keywords,prefix='2 3 4');"
      "INSERT INTO icons(id,library,name,body,width,height) VALUES"
      " (1,'lucide','log-in','',24,24),(2,'ic','outline-home','',24,24),"
      " (3,'custom-mine','star-fill','',24,24);"
      "INSERT INTO icons_fts(rowid,name,keywords) VALUES(999,'stale','stale');";
  // Adds the column as a later step would, so versions 3 and up start with it; a 'line' or 'fill'
  // after init_db can then only come from a step that reclassified.
  if (with_style) {
    sql +=
        "ALTER TABLE icons ADD COLUMN style TEXT NOT NULL DEFAULT 'line';"
        "UPDATE icons SET style='other';";
  }
  // The version is written last, in the same batch, so init_db sees the schema the version claims.
  sql += "PRAGMA user_version=" + std::to_string(version) + ";";
  raw_sql(path, sql);
}

struct MigrationCase {
  int version;
  bool with_style;
  std::string styles;  // id|style after init_db
  std::string fts;     // rowid|name after init_db
  int final_version;
};

// GoogleTest prints a parameter through PrintTo in failure messages, and the version alone tells
// the cases apart.
void PrintTo(const MigrationCase& c, std::ostream* out) { *out << "version " << c.version; }

class InitDbMigration : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(InitDbMigration, RunsExactlyTheStepsOfItsVersion) {
  const auto& c = GetParam();
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  write_versioned_fixture(path, c.version, c.with_style);

  const auto result = init_db(path);
  ASSERT_TRUE(result.has_value()) << result.error();

  EXPECT_EQ(query_text(path, "PRAGMA user_version"), std::to_string(c.final_version) + "\n");
  EXPECT_EQ(query_text(path, "SELECT id, style FROM icons ORDER BY id"), c.styles);
  EXPECT_EQ(query_text(path, "SELECT rowid, name FROM icons_fts ORDER BY rowid"), c.fts);
}

// Rebuilt rows carry the spaced names; the stale row survives only where the
// full-text steps do not run. Step 4 classifies the custom icon (star-fill is
// "fill"), step 9 leaves custom sets alone.
const std::string kRebuilt = "1|log in\n2|outline home\n3|star fill\n";
const std::string kStale = "999|stale\n";

// Reading down the rows: versions 0 and 2 lack the column, so step 4 adds it and classifies icon 3
// as fill. Version 3 has the column set to 'other', and step 4 still reclassifies all three icons.
// From version 4 on, step 4 is skipped, so custom icon 3 keeps 'other' while step 9 sets icons 1
// and 2 to 'line'. At version 8 the full-text steps are already past, so the stale row stays.
// Version 9 runs nothing, and version 10, above the current one, is left at 10 untouched.
INSTANTIATE_TEST_SUITE_P(Versions, InitDbMigration,
                         ::testing::Values(MigrationCase{0, false, "1|line\n2|line\n3|fill\n", kRebuilt, 9},
                                           MigrationCase{2, false, "1|line\n2|line\n3|fill\n", kRebuilt, 9},
                                           MigrationCase{3, true, "1|line\n2|line\n3|fill\n", kRebuilt, 9},
                                           MigrationCase{4, true, "1|line\n2|line\n3|other\n", kRebuilt, 9},
                                           MigrationCase{8, true, "1|line\n2|line\n3|other\n", kStale, 8 + 1},
                                           MigrationCase{9, true, "1|other\n2|other\n3|other\n", kStale, 9},
                                           MigrationCase{10, true, "1|other\n2|other\n3|other\n", kStale, 10}),
                         [](const auto& info) { return "version_" + std::to_string(info.param.version); });

TEST(InitDbMigration, RebuiltRowsCarryKeywordsOfTheSubstringRules) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  write_versioned_fixture(path, 0, false);
  ASSERT_TRUE(init_db(path).has_value());
  // Row 1 is log-in, so its keywords must carry the extra word its substring rule adds; a rebuild
  // that used only the whole words would lack it.
  const auto keywords = query_text(path, "SELECT keywords FROM icons_fts WHERE rowid=1");
  EXPECT_NE(keywords.find("登录"), std::string::npos) << keywords;
}

// icons_fts replaced by a plain table whose rows refuse deletion: a step that
// clears the full-text rows fails there, so the version shows which steps ran.
void lock_full_text_rows(const std::string& path) {
  // RAISE(ABORT, ...) makes SQLite fail the DELETE with exactly that message, which init_db passes
  // back as its error.
  raw_sql(path,
          "DROP TABLE icons_fts;"
          "CREATE TABLE icons_fts(name,keywords);"
          "INSERT INTO icons_fts(rowid,name,keywords) VALUES(999,'stale','stale');"
          "CREATE TRIGGER keep_fts BEFORE DELETE ON icons_fts BEGIN "
          "SELECT RAISE(ABORT,'full-text rows are locked'); END;");
}

TEST(InitDbFailure, StepFourClearsFullTextRowsOnlyBelowVersionTwo) {
  // Versions 0 and 1 both reach step 4 in the state where it clears the full-text rows.
  for (int version : {0, 1}) {
    TempDir dir;
    const auto path = dir.file("icons.sqlite");
    write_versioned_fixture(path, version, false);
    lock_full_text_rows(path);
    const auto result = init_db(path);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "full-text rows are locked");
    // Step 4 rolled back whole: the version and the missing column are as before.
    EXPECT_EQ(query_text(path, "PRAGMA user_version"), std::to_string(version) + "\n");
    EXPECT_EQ(query_text(path, "SELECT count(*) FROM pragma_table_info('icons') WHERE name='style'"), "0\n");
  }
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  // Version 2 is the first at which step 4 passes against these locked rows.
  write_versioned_fixture(path, 2, false);
  lock_full_text_rows(path);
  const auto result = init_db(path);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "full-text rows are locked");
  // Step 4 committed; step 7 failed and left the file at version 4.
  EXPECT_EQ(query_text(path, "PRAGMA user_version"), "4\n");
  EXPECT_EQ(query_text(path, "SELECT id, style FROM icons ORDER BY id"), "1|line\n2|line\n3|fill\n");
}

TEST(InitDbFailure, FailingStepIsRolledBackAndResumedLater) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  write_versioned_fixture(path, 8, true);
  // Blocks every UPDATE of icons; from version 8 only step 9 remains, so only that step is hit.
  raw_sql(path,
          "CREATE TRIGGER no_updates BEFORE UPDATE ON icons BEGIN "
          "SELECT RAISE(ABORT,'icons are read-only'); END;");
  const auto result = init_db(path);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "icons are read-only");
  // The version is still 8 and every style still 'other': step 9's reclassification and its
  // version bump rolled back together.
  EXPECT_EQ(query_text(path, "PRAGMA user_version"), "8\n");
  EXPECT_EQ(query_text(path, "SELECT group_concat(style) FROM icons"), "other,other,other\n");

  raw_sql(path, "DROP TRIGGER no_updates;");
  // With the trigger gone, the same call resumes at step 9, and custom icon 3 keeps 'other'.
  ASSERT_TRUE(init_db(path).has_value());
  EXPECT_EQ(query_text(path, "PRAGMA user_version"), "9\n");
  EXPECT_EQ(query_text(path, "SELECT group_concat(style) FROM icons"), "line,line,other\n");
}

TEST(InitDbFailure, NotADatabaseGivesTheLibraryTextAndLeavesTheFileAlone) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  // 8192 bytes of a fixed pattern that SQLite does not accept as a database header.
  std::string garbage(8192, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 31 + 7);
  {
    std::ofstream out(path, std::ios::binary);
    out << garbage;
  }
  const auto result = init_db(path);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "file is not a database");
  // The main file is byte-for-byte as written: init_db put nothing into it.
  EXPECT_EQ(read_bytes(path), garbage);
}

TEST(InitDbFailure, UnopenablePathGivesTheLibraryText) {
  TempDir dir;
  // The parent folder does not exist, and opening does not create it.
  const auto result = init_db(dir.file("missing-folder/icons.sqlite"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "unable to open database file");
  // The length 8 keeps the embedded NUL in the string; a path containing one must fail as well,
  // whatever the message.
  EXPECT_FALSE(init_db(std::string("bad\0path", 8)).has_value());
}

// Every connection kind enforces the REFERENCES clauses, although this
// SQLite build leaves foreign keys off by default.
TEST(Connections, EveryKindEnforcesForeignKeys) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  ASSERT_TRUE(init_db(path).has_value());

  const std::vector<std::pair<std::string, std::function<Result<Db>(const std::string&)>>> kinds{
      {"open_db", open_db},
      {"open_db_with_foreign_keys", open_db_with_foreign_keys},
      {"search", open_search_db},
      {"backup check", open_backup_check_db},
  };
  for (const auto& [name, open] : kinds) {
    auto db = open(path);
    ASSERT_TRUE(db.has_value()) << name << ": " << db.error();
    auto stmt = prepare(db->get(), "PRAGMA foreign_keys");
    ASSERT_TRUE(stmt.has_value());
    ASSERT_TRUE(step(stmt->get()).value());
    EXPECT_EQ(column_int(stmt->get(), 0).value(), 1) << name;
  }

  // Only the first two kinds can write, so only they run the delete check.
  for (const auto& [name, open] : {kinds[0], kinds[1]}) {
    // Rebuilds the same rows on each pass: icon 7 with a recent entry, and project 3 with one
    // asset.
    raw_sql(path,
            "DELETE FROM icons; DELETE FROM projects;"
            "INSERT INTO icons(id,library,name,body,width,height) VALUES(7,'x','a','',24,24);"
            "INSERT INTO recent_icons(icon_id,used_at) VALUES(7,1);"
            "INSERT INTO projects(id,name) VALUES(3,'p');"
            "INSERT INTO project_assets VALUES(3,'icon:x/a','a','icon','<svg/>','MIT','x');");
    auto db = open(path);
    ASSERT_TRUE(db.has_value());
    ASSERT_TRUE(exec(db->get(), "DELETE FROM icons WHERE id=7").has_value());
    ASSERT_TRUE(exec(db->get(), "DELETE FROM projects WHERE id=3").has_value());
    // Closes the connection so the reads below go through a fresh one.
    db->reset();
    // These rows can only be gone because the deletes above cascaded through the REFERENCES
    // clauses.
    EXPECT_EQ(query_text(path, "SELECT count(*) FROM recent_icons"), "0\n") << name;
    EXPECT_EQ(query_text(path, "SELECT count(*) FROM project_assets"), "0\n") << name;
  }
}

TEST(Connections, SearchConnectionIsReadOnly) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  ASSERT_TRUE(init_db(path).has_value());
  auto db = open_search_db(path);
  ASSERT_TRUE(db.has_value());
  const auto result = exec(db->get(), "DELETE FROM icons");
  ASSERT_FALSE(result.has_value());
  // SQLite's own message for a write on a read-only connection.
  EXPECT_EQ(result.error(), "attempt to write a readonly database");
}

}  // namespace
}  // namespace kemrit::store
