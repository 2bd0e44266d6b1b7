#include "store/backup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/files.h"
#include "store/db.h"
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
  ASSERT_TRUE(init_db(path).has_value());
  std::string sql = "INSERT INTO libraries VALUES('" + prefix + "','Set','MIT',''," + std::to_string(icons) + ");";
  for (int i = 0; i < icons; ++i) {
    sql += "INSERT INTO icons(library,name,body,width,height) VALUES('" + prefix + "','icon-" + std::to_string(i) +
           "','<path d=\"M0 0h1\"/>',24,24);";
  }
  sql += "PRAGMA user_version=" + std::to_string(version) + ";";
  raw_sql(path, sql);
}

// Files beside the live one that a restore makes for its own use (the lock
// file of restores stays by design).
std::vector<std::string> temporary_files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".kemrit-") && name != ".kemrit-restore.lock") names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

struct RestoreCase {
  int backup_version;
  std::string error;  // empty: restored
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << "backup version " << c.backup_version; }

class RestoreVersion : public ::testing::TestWithParam<RestoreCase> {};

const std::string kNewer = "该备份来自更新版本的Kemrit，请升级后再恢复";

TEST_P(RestoreVersion, OlderMigratesSameRestoresNewerIsRefusedUntouched) {
  const auto& c = GetParam();
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 3, kSchemaVersion);
  write_database(backup, "saved", 5, c.backup_version);
  const std::string live_before = read_bytes(live);
  const std::string backup_before = read_bytes(backup);

  const auto result = restore_backup_job(live, backup);

  EXPECT_EQ(read_bytes(backup), backup_before);
  EXPECT_EQ(query_text(live, "PRAGMA integrity_check"), "ok\n");
  if (c.error.empty()) {
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(query_text(live, "PRAGMA user_version"), std::to_string(kSchemaVersion) + "\n");
    EXPECT_EQ(query_text(live, "SELECT prefix FROM libraries"), "saved\n");
    EXPECT_EQ(query_text(live, "SELECT count(*) FROM icons"), "5\n");
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(read_bytes(live), live_before);
    EXPECT_EQ(query_text(live, "PRAGMA user_version"), std::to_string(kSchemaVersion) + "\n");
    EXPECT_EQ(query_text(live, "SELECT prefix FROM libraries"), "live\n");
    EXPECT_EQ(query_text(live, "SELECT count(*) FROM icons"), "3\n");
  }
  EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Versions, RestoreVersion,
                         ::testing::Values(RestoreCase{0, ""}, RestoreCase{4, ""}, RestoreCase{kSchemaVersion, ""},
                                           RestoreCase{kSchemaVersion + 1, kNewer}, RestoreCase{42, kNewer}),
                         [](const auto& info) { return "version_" + std::to_string(info.param.backup_version); });

// The version is asked before the columns: a newer schema may have changed
// them, and "not a Kemrit backup" would send the user the wrong way.
TEST(RestoreBackup, NewerBackupWithChangedColumnsIsStillNamedNewer) {
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 2, kSchemaVersion);
  write_database(backup, "saved", 2, 42);
  raw_sql(backup, "ALTER TABLE libraries DROP COLUMN count;");

  const auto result = restore_backup_job(live, backup);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kNewer);
  EXPECT_EQ(query_text(live, "SELECT prefix FROM libraries"), "live\n");
}

// What a restore killed midway leaves: its staging file with SQLite's side
// files, up to the backup's size. Files that only look alike stay.
TEST(RestoreLeftovers, RemovedOnlyWhileNoRestoreRuns) {
  TempDir dir;
  const auto live = dir.file("icons.sqlite");
  const auto backup = dir.file("backup.sqlite");
  write_database(live, "live", 2, kSchemaVersion);
  write_database(backup, "saved", 3, kSchemaVersion);
  const std::vector<std::string> staging = {
      ".kemrit-restore-0badc0de12345678.tmp", ".kemrit-restore-0badc0de12345678.tmp-journal",
      ".kemrit-restore-0badc0de12345678.tmp-shm", ".kemrit-restore-0badc0de12345678.tmp-wal"};
  const std::vector<std::string> others = {".kemrit-backup-0badc0de12345678.tmp", ".kemrit-restore-notes.txt",
                                           ".kemrit-restore-x.tmp-old"};
  auto write_all = [&](const std::vector<std::string>& names) {
    for (const auto& name : names) ASSERT_TRUE(files::write_file(dir.path() / name, "staged pages"));
  };
  write_all(staging);
  write_all(others);
  std::filesystem::create_directory(dir.path() / ".kemrit-restore-folder.tmp");
  std::vector<std::string> everything = staging;
  everything.insert(everything.end(), others.begin(), others.end());
  everything.push_back(".kemrit-restore-folder.tmp");
  std::ranges::sort(everything);

  {
    // A restore running in another process holds the lock of the folder.
    files::Fd running(::open(dir.file(".kemrit-restore.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::flock(running.get(), LOCK_SH), 0);
    remove_restore_leftovers(live);
    EXPECT_EQ(temporary_files(dir), everything);
    // Another restore meanwhile leaves them too, and nothing of its own.
    ASSERT_TRUE(restore_backup_job(live, backup).has_value());
    EXPECT_EQ(temporary_files(dir), everything);
  }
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
