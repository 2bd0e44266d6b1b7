#include "store/backup.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include "store/fts.h"
#include "store/sqlite.h"

namespace kemrit::store {

namespace {

namespace fs = std::filesystem;
using files::Fd;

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
constexpr const char* kHasFullText = "SELECT count(*) FROM sqlite_master WHERE name='icons_fts'";
// The version whose migration rebuilt every icon's full-text rows.
constexpr std::int64_t kFullTextRebuiltAt = 7;
constexpr const char* kSchemaObjects = "SELECT type,name,sql,rootpage FROM sqlite_master";
// Each foreign key of a table as one text; a table holds them in this order.
constexpr const char* kForeignKeys =
    "SELECT quote(\"table\")||','||quote(\"from\")||','||quote(\"to\")||','||quote(on_update)||','||"
    "quote(on_delete)||','||quote(\"match\") FROM pragma_foreign_key_list(?1) ORDER BY id,seq";

// Columns that every version of the database has had: no migration and no
// first use adds them, so a file without them is not one of ours. (`style`,
// `app_prefs` and the illustration tables may be missing from valid older
// backups.)
constexpr std::array<std::string_view, 7> kIconColumns = {"id",    "library", "name",    "body",
                                                          "width", "height",  "favorite"};
constexpr std::array<std::string_view, 5> kLibraryColumns = {"prefix", "name", "license", "url", "count"};

// The files SQLite keeps beside a database.
constexpr std::array<std::string_view, 3> kSideSuffixes = {"-wal", "-shm", "-journal"};

// A restore stages the backup beside the live file under this prefix and a
// random name ending in ".tmp"; the lock file tells whether one is running.
constexpr std::string_view kStagingPrefix = ".kemrit-restore-";
constexpr std::string_view kStagingEnd = ".tmp";
constexpr std::string_view kStagingLock = ".kemrit-restore.lock";

std::string message(std::string_view prefix, std::string_view detail) {
  std::string out(prefix);
  out += detail;
  return out;
}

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
  auto rows =
      read_rows<std::string>(db, "PRAGMA integrity_check", {}, [](sqlite3_stmt* stmt) { return column_text(stmt, 0); });
  if (!rows) return fail(rows.error());
  return rows->size() == 1 && rows->front() == "ok";
}

Result<std::vector<std::string>> texts_of(sqlite3* db, const char* sql, const std::string& table) {
  return read_rows<std::string>(db, sql, {table}, [](sqlite3_stmt* stmt) { return column_text(stmt, 0); });
}

template <class Names>
Result<bool> has_columns(sqlite3* db, const std::string& table, const Names& wanted) {
  auto names = texts_of(db, kColumns, table);
  if (!names) return fail(names.error());
  for (std::string_view column : wanted) {
    if (std::ranges::find(*names, column) == names->end()) return false;
  }
  return true;
}

// The checks of a backup file, on a read-only connection to it.
Result<void> check_backup(sqlite3* db) {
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
  return {};
}

// One entry of sqlite_master.
struct SchemaObject {
  std::string type;  // "table", "index", "view" or "trigger"
  std::string name;
  std::optional<std::string> sql;  // none for an index SQLite makes for UNIQUE or PRIMARY KEY
  bool has_root = false;           // false for a virtual table (and a view or trigger)
};

Result<std::vector<SchemaObject>> read_schema(sqlite3* db) {
  return read_rows<SchemaObject>(db, kSchemaObjects, {}, [](sqlite3_stmt* stmt) -> Result<SchemaObject> {
    auto row = read_columns<std::string, std::string>(stmt);
    if (!row) return fail(row.error());
    SchemaObject object{std::move(std::get<0>(*row)), std::move(std::get<1>(*row)), std::nullopt,
                        sqlite3_column_int64(stmt, 3) != 0};
    if (sqlite3_column_type(stmt, 2) != SQLITE_NULL) {
      auto sql = column_text(stmt, 2);
      if (!sql) return fail(sql.error());
      object.sql = std::move(*sql);
    }
    return object;
  });
}

// What init_db makes, learnt from a fresh in-memory database rather than
// restated here: every table with its columns and foreign keys, and every
// index with its statement.
struct Reference {
  struct Table {
    SchemaObject object;
    std::vector<std::string> columns;
    std::vector<std::string> foreign_keys;
  };
  std::vector<Table> tables;
  std::vector<SchemaObject> indexes;

  const Table* table(std::string_view name) const {
    auto found = std::ranges::find(tables, name, [](const Table& t) { return std::string_view(t.object.name); });
    return found == tables.end() ? nullptr : &*found;
  }
  bool has_index(const SchemaObject& index) const {
    return std::ranges::any_of(indexes,
                               [&](const SchemaObject& own) { return own.name == index.name && own.sql == index.sql; });
  }
};

Result<Reference> fresh_schema() {
  auto db = open_db(":memory:");
  if (!db) return fail(db.error());
  if (auto ok = init_db(db->get()); !ok) return fail(ok.error());
  auto objects = read_schema(db->get());
  if (!objects) return fail(objects.error());
  Reference reference;
  for (SchemaObject& object : *objects) {
    if (object.type == "index" && object.sql) {
      reference.indexes.push_back(std::move(object));
    } else if (object.type == "table") {
      auto columns = texts_of(db->get(), kColumns, object.name);
      if (!columns) return fail(columns.error());
      auto keys = texts_of(db->get(), kForeignKeys, object.name);
      if (!keys) return fail(keys.error());
      reference.tables.push_back({std::move(object), std::move(*columns), std::move(*keys)});
    }
  }
  return reference;
}

// Triggers and views (no schema of ours makes any: in a backup they are code
// that would run inside the user's later commands) and indexes that are
// neither ours, as init_db makes them, nor SQLite's own.
std::vector<SchemaObject> foreign_objects(const std::vector<SchemaObject>& objects, const Reference& reference) {
  std::vector<SchemaObject> out;
  for (const SchemaObject& object : objects) {
    if (object.type == "index") {
      const bool automatic = !object.sql && object.name.starts_with("sqlite_autoindex_");
      if (automatic || reference.has_index(object)) continue;
    } else if (object.type != "trigger" && object.type != "view") {
      continue;
    }
    out.push_back(object);
  }
  return out;
}

Result<void> drop_foreign_objects(sqlite3* db, const Reference& reference) {
  auto objects = read_schema(db);
  if (!objects) return fail(message(kRestoreFailed, objects.error()));
  auto tx = Transaction::begin(db);
  if (!tx) return fail(message(kRestoreFailed, tx.error()));
  for (const SchemaObject& object : foreign_objects(*objects, reference)) {
    // A name SQL cannot spell was not made by SQL.
    if (object.name.find('\0') != std::string::npos) return fail(std::string(kNotKemrit));
    char* sql = sqlite3_mprintf("DROP %s IF EXISTS \"%w\"", object.type.c_str(), object.name.c_str());
    if (!sql) return fail(message(kRestoreFailed, sqlite3_errstr(SQLITE_NOMEM)));
    auto dropped = exec(db, sql);
    sqlite3_free(sql);
    if (!dropped) return fail(message(kRestoreFailed, dropped.error()));
  }
  if (auto ok = tx->commit(); !ok) return fail(message(kRestoreFailed, ok.error()));
  return {};
}

// Whether the staged file, migrated, has every table init_db makes as it
// makes it: a real table where it makes one (with at least its columns;
// declared types are not compared), the same virtual table where it makes
// one, and nowhere a foreign key it does not declare (a cascade wipes rows
// as a trigger would).
Result<bool> has_own_tables(sqlite3* db, const std::vector<SchemaObject>& objects, const Reference& reference) {
  for (const Reference::Table& own : reference.tables) {
    auto found = std::ranges::find_if(objects, [&](const SchemaObject& o) { return o.name == own.object.name; });
    if (found == objects.end() || found->type != "table" || found->has_root != own.object.has_root) return false;
    if (!own.object.has_root && found->sql != own.object.sql) return false;
    auto columns = has_columns(db, own.object.name, own.columns);
    if (!columns || !*columns) return columns;
  }
  for (const SchemaObject& object : objects) {
    if (object.type != "table" || !object.has_root) continue;
    auto keys = texts_of(db, kForeignKeys, object.name);
    if (!keys) return fail(keys.error());
    const Reference::Table* own = reference.table(object.name);
    if (*keys != (own ? own->foreign_keys : std::vector<std::string>{})) return false;
  }
  return true;
}

// After the migrations: the tables checked, our indexes that the backup held
// under other statements made again, and nothing foreign left over.
Result<void> check_staged(sqlite3* db, const Reference& reference) {
  auto objects = read_schema(db);
  if (!objects) return fail(message(kRestoreFailed, objects.error()));
  auto own_tables = has_own_tables(db, *objects, reference);
  if (!own_tables) return fail(message(kRestoreFailed, own_tables.error()));
  if (!*own_tables) return fail(std::string(kNotKemrit));
  for (const SchemaObject& index : reference.indexes) {
    const bool present =
        std::ranges::any_of(*objects, [&](const SchemaObject& o) { return o.type == "index" && o.name == index.name; });
    // As init_db's own statements would, a name the backup gives a table
    // fails here with SQLite's text.
    if (!present) {
      if (auto ok = exec(db, index.sql->c_str()); !ok) return fail(ok.error());
    }
  }
  objects = read_schema(db);
  if (!objects) return fail(message(kRestoreFailed, objects.error()));
  if (!foreign_objects(*objects, reference).empty()) return fail(std::string(kNotKemrit));
  return {};
}

// The full-text rows of every icon, into a table init_db has just made empty.
Result<void> fill_full_text(sqlite3* db) {
  auto tx = Transaction::begin(db);
  if (!tx) return fail(tx.error());
  if (auto ok = rebuild_icon_fts(db, std::nullopt); !ok) return ok;
  return tx->commit();
}

// The backup as the live file will hold it: a compacted copy with the live
// file's page size, beside it; stripped of every trigger, view and foreign
// index before the migrations (so that nothing of the backup runs while they
// write to it); brought to the current version by the same init_db as the
// live file; then checked against a fresh schema.
Result<TempFile> stage_copy(sqlite3* source, const fs::path& folder, std::int64_t page_size) {
  auto reference = fresh_schema();
  if (!reference) return fail(message(kRestoreFailed, reference.error()));
  auto staged = TempFile::create(folder, kStagingPrefix);
  if (!staged) return fail(message(kRestoreFailed, staged.error()));
  // On a read-only connection this only sets the page size VACUUM INTO writes.
  const std::string set_page_size = "PRAGMA page_size=" + std::to_string(page_size);
  if (auto ok = exec(source, set_page_size.c_str()); !ok) return fail(message(kRestoreFailed, ok.error()));
  if (auto ok = execute(source, kVacuumInto, {staged->path().string()}); !ok) {
    return fail(message(kRestoreFailed, ok.error()));
  }
  auto db = open_db(staged->path().string());
  if (!db) return fail(message(kRestoreFailed, db.error()));
  if (auto ok = drop_foreign_objects(db->get(), *reference); !ok) return fail(ok.error());
  // init_db makes a missing full-text table empty, and fills it only when
  // migrating from a version before it was rebuilt (7): without this the
  // restored icons could not be found.
  auto had_index = read_int(db->get(), kHasFullText);
  if (!had_index) return fail(message(kRestoreFailed, had_index.error()));
  auto version = schema_version(db->get());
  if (!version) return fail(message(kRestoreFailed, version.error()));
  if (auto ok = init_db(db->get()); !ok) return fail(ok.error());
  if (auto ok = check_staged(db->get(), *reference); !ok) return fail(ok.error());
  if (*had_index == 0 && *version >= kFullTextRebuiltAt) {
    if (auto ok = fill_full_text(db->get()); !ok) return fail(message(kRestoreFailed, ok.error()));
  }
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

bool is_staging_file(std::string_view name) {
  if (!name.starts_with(kStagingPrefix)) return false;
  if (name.ends_with(kStagingEnd)) return true;
  return std::ranges::any_of(kSideSuffixes, [&](std::string_view suffix) {
    return name.ends_with(suffix) && name.substr(0, name.size() - suffix.size()).ends_with(kStagingEnd);
  });
}

std::vector<fs::path> staging_files(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat entry {};
    if (is_staging_file(it->path().filename().string()) && ::lstat(it->path().c_str(), &entry) == 0 &&
        S_ISREG(entry.st_mode)) {
      out.push_back(it->path());
    }
  }
  return out;
}

void remove_staging_files(const fs::path& folder) {
  for (const fs::path& path : staging_files(folder)) ::unlink(path.c_str());
}

// Every restore holds a shared lock on one file in the live database's folder
// for as long as its staging file exists; staging files are removed only
// under the exclusive lock, which nobody gets while a restore runs in any
// process. The kernel drops the lock of a killed process, so what it leaves
// is removed by the next one to try. (A process id in the name would not do:
// ids are reused, and a sandboxed instance sharing the folder has ids of its
// own.) The lock file itself stays: removing it would let one process lock
// the old file while another locks a new one of the same name.
class StagingLock {
 public:
  static Result<StagingLock> open(const fs::path& folder) {
    const fs::path path = folder / kStagingLock;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail(files::os_error_text(errno));
    return StagingLock(Fd(fd));
  }

  // Without waiting: whether no restore holds the lock.
  bool try_exclusive() { return lock(LOCK_EX | LOCK_NB); }
  // Waits only while another process removes staging files.
  Result<void> shared() {
    if (!lock(LOCK_SH)) return fail(files::os_error_text(errno));
    return {};
  }

 private:
  explicit StagingLock(Fd fd) : fd_(std::move(fd)) {}
  bool lock(int operation) {
    int rc;
    do {
      rc = ::flock(fd_.get(), operation);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
  }
  Fd fd_;
};

Result<void> replace_content(const fs::path& live, sqlite3* source) {
  const fs::path folder = live.parent_path();
  auto lock = StagingLock::open(folder);
  if (!lock) return fail(message(kRestoreFailed, lock.error()));
  if (lock->try_exclusive()) remove_staging_files(folder);
  if (auto ok = lock->shared(); !ok) return fail(message(kRestoreFailed, ok.error()));

  auto target = open_db(live.string());
  if (!target) return fail(message(kRestoreFailed, target.error()));
  // Until the new content is in, closing this connection must not
  // checkpoint: a failed restore leaves the live file as it was.
  sqlite3_db_config(target->get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  auto live_page_size = read_int(target->get(), "PRAGMA page_size");
  if (!live_page_size) return fail(message(kRestoreFailed, live_page_size.error()));

  // Every backup is migrated and checked on a copy with the live page size
  // (which the backup API cannot change in a WAL file): the live content is
  // replaced once, by a complete and checked database, or not at all.
  auto staged = stage_copy(source, folder, *live_page_size);
  if (!staged) return fail(staged.error());
  auto from = open_backup_check_db(staged->path().string());
  if (!from) return fail(message(kRestoreFailed, from.error()));
  if (auto ok = copy_content(target->get(), from->get()); !ok) return fail(message(kRestoreFailed, ok.error()));
  sqlite3_db_config(target->get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {};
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
  if (::rename(temp->path().c_str(), dest->c_str()) != 0)
    return fail(message(kExportFailed, files::os_error_text(errno)));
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
  if (auto ok = check_backup(source->get()); !ok) return ok;

  const fs::path live = absolute(db_path);
  // The live file restored onto itself: nothing to replace.
  if (auto live_info = file_info(live); live_info && same_file(*live_info, *src_info)) return {};
  return replace_content(live, source->get());
}

void remove_restore_leftovers(const std::string& db_path) {
  const fs::path folder = absolute(db_path).parent_path();
  // Nothing to remove, no lock file made: a restore's staging file exists
  // only while, or after, it held the lock.
  if (staging_files(folder).empty()) return;
  auto lock = StagingLock::open(folder);
  if (lock && lock->try_exclusive()) remove_staging_files(folder);
}

}  // namespace kemrit::store
