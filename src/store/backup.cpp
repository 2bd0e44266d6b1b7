#include "store/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/text.h"
#include "store/db.h"
#include "store/sqlite.h"

namespace kemrit::store {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInvalidPath = "无效的备份路径";
constexpr std::string_view kCannotReplace = "无法覆盖目标文件：";
constexpr std::string_view kLiveDatabase = "不能覆盖正在使用的数据库";
constexpr std::string_view kExportFailed = "导出备份失败：";
constexpr std::string_view kMissing = "备份文件不存在";
constexpr std::string_view kNotSqlite = "所选文件不是有效的 SQLite 备份文件";
constexpr std::string_view kNoStructure = "备份文件缺少Kemrit数据结构";
constexpr std::string_view kNotKemrit = "所选文件不是Kemrit的数据备份";
constexpr std::string_view kNewerVersion = "该备份来自更新版本的Kemrit，请升级后再恢复";
constexpr std::string_view kRestoreFailed = "恢复备份失败：";

constexpr const char* kVacuumInto = "VACUUM INTO ?1";
constexpr const char* kCountTables =
    "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('icons','libraries')";
constexpr const char* kColumns = "SELECT name FROM pragma_table_info(?1)";

// Columns that every version of the database has had: no migration and no
// first use adds them, so a file without them is not one of ours. (`style`,
// `app_prefs` and the illustration tables may be missing from valid older
// backups.)
constexpr std::array<std::string_view, 7> kIconColumns = {"id",    "library", "name",    "body",
                                                          "width", "height",  "favorite"};
constexpr std::array<std::string_view, 5> kLibraryColumns = {"prefix", "name", "license", "url",
                                                             "count"};

// The files SQLite keeps beside a database.
constexpr std::array<std::string_view, 3> kSideSuffixes = {"-wal", "-shm", "-journal"};

std::string message(std::string_view prefix, std::string_view detail) {
  std::string out(prefix);
  out += detail;
  return out;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A new file, made exclusively under a random name in a given folder, that
// is removed (with any side files SQLite left beside it) unless kept.
class TempFile {
 public:
  static Result<TempFile> create(const fs::path& folder, std::string_view prefix) {
    std::random_device random;
    for (int attempt = 0; attempt < 64; ++attempt) {
      char suffix[24];
      std::snprintf(suffix, sizeof suffix, "%08x%08x.tmp", random(), random());
      fs::path path = folder / (std::string(prefix) + suffix);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) return TempFile(std::move(path), Fd(fd));
      if (errno != EEXIST) return fail(files::os_error_text(errno));
    }
    return fail(files::os_error_text(EEXIST));
  }

  TempFile(TempFile&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::move(other.fd_)), kept_(std::exchange(other.kept_, true)) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (kept_) return;
    ::unlink(path_.c_str());
    for (std::string_view suffix : kSideSuffixes) ::unlink((path_.string() + std::string(suffix)).c_str());
  }

  const fs::path& path() const { return path_; }
  int fd() const { return fd_.get(); }
  void keep() { kept_ = true; }

 private:
  TempFile(fs::path path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  fs::path path_;
  Fd fd_;
  bool kept_ = false;
};

// Absolute, so that SQLite never reads a name beginning with "file:" as a
// URI (`VACUUM INTO 'file:x?mode=memory'` succeeds and writes nothing).
fs::path absolute(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::absolute(path, ec);
  return ec ? path : out;
}

// The destination of an export as an absolute path; none for a text that is
// not UTF-8, holds a NUL (SQLite would cut the name there) or names no file.
std::optional<fs::path> destination(const std::string& text) {
  if (text.empty() || !text::is_valid_utf8(text) || text.find('\0') != std::string::npos) return std::nullopt;
  fs::path path = absolute(text);
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return path;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::optional<struct stat> file_info(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// Where the system will put an entry of this name: its folder with links and
// ".." resolved, and its own name.
std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code ec;
  fs::path folder = fs::canonical(path.parent_path(), ec);
  if (ec) return std::nullopt;
  return folder / path.filename();
}

// Whether `dest` is the live database or one of its side files, as the same
// file (a link, a hard link) or as the same folder and name ("x/../icons.sqlite").
bool is_live_file(const fs::path& dest, const fs::path& live) {
  const auto dest_info = file_info(dest);
  const auto dest_place = resolved(dest);
  std::vector<fs::path> files = {live};
  for (std::string_view suffix : kSideSuffixes) files.push_back(live.string() + std::string(suffix));
  for (const fs::path& file : files) {
    if (dest_info) {
      if (auto info = file_info(file); info && same_file(*info, *dest_info)) return true;
    }
    if (dest_place) {
      if (auto place = resolved(file); place && *place == *dest_place) return true;
    }
  }
  return false;
}

// A rename is on disk only once its folder is.
Result<void> sync_folder(const fs::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail(files::os_error_text(errno));
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail(files::os_error_text(errno));
  return {};
}

Result<std::int64_t> read_int(sqlite3* db, const char* sql) {
  auto row = read_one_row<std::int64_t>(db, sql, {});
  if (!row) return fail(row.error());
  return std::get<0>(*row);
}

Result<bool> is_intact(sqlite3* db) {
  auto rows = read_rows<std::string>(db, "PRAGMA integrity_check", {},
                                     [](sqlite3_stmt* stmt) { return column_text(stmt, 0); });
  if (!rows) return fail(rows.error());
  return rows->size() == 1 && rows->front() == "ok";
}

Result<bool> has_columns(sqlite3* db, std::string_view table, std::span<const std::string_view> wanted) {
  auto names = read_rows<std::string>(db, kColumns, {std::string(table)},
                                      [](sqlite3_stmt* stmt) { return column_text(stmt, 0); });
  if (!names) return fail(names.error());
  for (std::string_view column : wanted) {
    if (std::find(names->begin(), names->end(), column) == names->end()) return false;
  }
  return true;
}

struct BackupShape {
  std::int64_t version = 0;
  std::int64_t page_size = 0;
};

// The checks of a backup file, on a read-only connection to it.
Result<BackupShape> check_backup(sqlite3* db) {
  auto tables = read_int(db, kCountTables);
  if (!tables) return fail(std::string(kNoStructure));
  if (*tables < 2) return fail(std::string(kNotKemrit));
  // A damaged page passes the look at sqlite_master.
  if (auto intact = is_intact(db); !intact || !*intact) return fail(std::string(kNotSqlite));
  auto version = schema_version(db);
  if (!version) return fail(std::string(kNotSqlite));
  // A newer program's schema is one this build cannot migrate or safely
  // write to; asked before the columns, which a newer schema may have changed.
  if (*version > kSchemaVersion) return fail(std::string(kNewerVersion));
  for (auto [table, columns] : {std::pair{"icons", std::span<const std::string_view>(kIconColumns)},
                                std::pair{"libraries", std::span<const std::string_view>(kLibraryColumns)}}) {
    if (auto ok = has_columns(db, table, columns); !ok || !*ok) return fail(std::string(kNotKemrit));
  }
  auto page_size = read_int(db, "PRAGMA page_size");
  if (!page_size) return fail(std::string(kNotSqlite));
  return BackupShape{*version, *page_size};
}

// A compacted copy of the backup with the live file's page size, beside the
// live file, brought to the current schema version.
Result<TempFile> stage_copy(sqlite3* source, const fs::path& folder, std::int64_t page_size) {
  auto staged = TempFile::create(folder, ".kemrit-restore-");
  if (!staged) return fail(message(kRestoreFailed, staged.error()));
  // On a read-only connection this only sets the page size VACUUM INTO writes.
  const std::string set_page_size = "PRAGMA page_size=" + std::to_string(page_size);
  if (auto ok = exec(source, set_page_size.c_str()); !ok) return fail(message(kRestoreFailed, ok.error()));
  if (auto ok = execute(source, kVacuumInto, {staged->path().string()}); !ok) {
    return fail(message(kRestoreFailed, ok.error()));
  }
  if (auto ok = init_db(staged->path().string()); !ok) return fail(ok.error());
  return staged;
}

// The whole content of `from` into `target` in one step of the online backup
// API: one write transaction on the live file, taken with its busy timeout.
Result<void> copy_content(sqlite3* target, sqlite3* from) {
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", from, "main");
  if (!backup) return fail(error_text(target));
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) return fail(finished != SQLITE_OK ? error_text(target) : sqlite3_errstr(stepped));
  if (finished != SQLITE_OK) return fail(error_text(target));
  return {};
}

Result<void> replace_content(const fs::path& live, sqlite3* source, const BackupShape& shape) {
  {
    auto target = open_db(live.string());
    if (!target) return fail(message(kRestoreFailed, target.error()));
    // Until the new content is in, closing this connection must not
    // checkpoint: a failed restore leaves the live file as it was.
    sqlite3_db_config(target->get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    auto live_page_size = read_int(target->get(), "PRAGMA page_size");
    if (!live_page_size) return fail(message(kRestoreFailed, live_page_size.error()));

    // The backup API cannot change the page size of a WAL database, and a
    // migration must never run on the live file: both happen on a copy.
    std::optional<TempFile> staged;
    Db staged_db;
    sqlite3* from = source;
    if (shape.version < kSchemaVersion || shape.page_size != *live_page_size) {
      auto copy = stage_copy(source, live.parent_path(), *live_page_size);
      if (!copy) return fail(copy.error());
      staged.emplace(std::move(*copy));
      auto opened = open_backup_check_db(staged->path().string());
      if (!opened) return fail(message(kRestoreFailed, opened.error()));
      staged_db = std::move(*opened);
      from = staged_db.get();
    }
    if (auto ok = copy_content(target->get(), from); !ok) return fail(message(kRestoreFailed, ok.error()));
    sqlite3_db_config(target->get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  }
  return init_db(live.string());
}

}  // namespace

Result<void> export_backup_job(const std::string& db_path, const std::string& dest_path) {
  const auto dest = destination(dest_path);
  if (!dest) return fail(std::string(kInvalidPath));
  if (is_live_file(*dest, absolute(db_path))) return fail(message(kCannotReplace, kLiveDatabase));
  // A link is replaced by the new file, as removing it would; a folder or a
  // device is not the user's old backup.
  struct stat entry {};
  if (::lstat(dest->c_str(), &entry) == 0 && !S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)) {
    return fail(message(kCannotReplace, S_ISDIR(entry.st_mode) ? files::os_error_text(EISDIR) : "not a regular file"));
  }

  auto db = open_db(db_path);
  if (!db) return fail(db.error());
  // The old destination stays until the new file is complete and on disk.
  auto temp = TempFile::create(dest->parent_path(), ".kemrit-backup-");
  if (!temp) return fail(message(kExportFailed, temp.error()));
  if (auto ok = execute(db->get(), kVacuumInto, {temp->path().string()}); !ok) {
    return fail(message(kExportFailed, ok.error()));
  }
  if (::fsync(temp->fd()) != 0) return fail(message(kExportFailed, files::os_error_text(errno)));
  if (::rename(temp->path().c_str(), dest->c_str()) != 0) return fail(message(kExportFailed, files::os_error_text(errno)));
  temp->keep();
  if (auto ok = sync_folder(dest->parent_path()); !ok) return fail(message(kExportFailed, ok.error()));
  return {};
}

Result<void> restore_backup_job(const std::string& db_path, const std::string& src_path) {
  if (src_path.find('\0') != std::string::npos) return fail(std::string(kMissing));
  const auto src_info = file_info(src_path);
  if (!src_info) return fail(std::string(kMissing));
  // Only a regular file: SQLite would wait forever to open a named pipe.
  if (!S_ISREG(src_info->st_mode) || !text::is_valid_utf8(src_path)) return fail(std::string(kNotSqlite));

  auto source = open_backup_check_db(absolute(src_path).string());
  if (!source) return fail(std::string(kNotSqlite));
  auto shape = check_backup(source->get());
  if (!shape) return fail(shape.error());

  const fs::path live = absolute(db_path);
  // The live file restored onto itself: nothing to replace.
  if (auto live_info = file_info(live); live_info && same_file(*live_info, *src_info)) return {};
  return replace_content(live, source->get(), *shape);
}

}  // namespace kemrit::store
