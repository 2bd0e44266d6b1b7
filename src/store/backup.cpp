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
#include <limits>
#include <memory>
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
#include "store/illustrations.h"
#include "store/prefs.h"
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
// What a backup holds under one of our table names, and its columns
// (`hidden` tells a generated column, whose value the backup would compute).
constexpr const char* kTableKind = "SELECT type,wr FROM pragma_table_list(?1) WHERE schema='main'";
constexpr const char* kTableColumns = "SELECT name,hidden FROM pragma_table_xinfo(?1,'main')";
// The version whose migration rebuilds every icon's full-text rows; a backup
// from it or later has them rebuilt here instead.
constexpr std::int64_t kFullTextRebuiltAt = 7;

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

// Every page and record readable. The rows are read from the tables alone,
// never through the backup's indexes, so the slower comparison of each index
// with its table (integrity_check) would refuse nothing more that matters.
Result<bool> is_intact(sqlite3* db) {
  auto rows =
      read_rows<std::string>(db, "PRAGMA quick_check", {}, [](sqlite3_stmt* stmt) { return column_text(stmt, 0); });
  if (!rows) return fail(rows.error());
  return rows->size() == 1 && rows->front() == "ok";
}

// The checks of a backup file, on a read-only connection to it; its schema
// version.
Result<std::int64_t> check_backup(sqlite3* db) {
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
  return *version;
}

// A restore takes from a backup only the rows of the tables below, column by
// column, into tables the application makes itself: nothing of the backup's
// definitions (types, constraints, defaults, table options, indexes,
// triggers, views) comes along, and no SQL is ever made of its names. What
// the application derives from those rows (the full-text rows and their
// vocabulary, the stored term list, every index, statistics) is made again.
// Tables of other names are left behind.

// The column affinity of our table, which decides what value it takes.
enum class Affinity { text, integer };

// Versions from which a column is required: one that a migration or a
// first-use set-up adds may be missing from a backup older than that, and
// then takes its default.
constexpr std::int64_t kAlways = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kStyleAddedAt = 4;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

struct OwnColumn {
  std::string_view name;
  Affinity affinity;
  std::int64_t required_from = kAlways;
};

struct OwnTable {
  std::string_view name;
  std::span<const OwnColumn> columns;
  // The first column is an INTEGER PRIMARY KEY and so the rowid; every other
  // table has its rowid copied beside its columns, since lists are ordered
  // by it.
  bool first_column_is_rowid = false;
  // A row whose parent (its icon, its project) is missing is left out, as
  // the declared ON DELETE CASCADE would have removed it.
  bool drops_orphans = false;
  // Made on first use, not by init_db: made here only when the backup has it.
  Result<void> (*create)(sqlite3*) = nullptr;
};

constexpr auto kText = Affinity::text;
constexpr auto kInteger = Affinity::integer;

constexpr OwnColumn kLibraryColumns[] = {
    {"prefix", kText}, {"name", kText}, {"license", kText}, {"url", kText}, {"count", kInteger}};
constexpr OwnColumn kIconColumns[] = {
    {"id", kInteger},    {"library", kText},   {"name", kText},        {"body", kText},
    {"width", kInteger}, {"height", kInteger}, {"favorite", kInteger}, {"style", kText, kStyleAddedAt}};
constexpr OwnColumn kPrefixColumns[] = {{"prefix", kText}};
constexpr OwnColumn kProjectColumns[] = {{"id", kInteger}, {"name", kText}};
constexpr OwnColumn kAssetColumns[] = {{"project_id", kInteger}, {"asset_key", kText}, {"title", kText},
                                       {"kind", kText},          {"svg", kText},       {"license", kText},
                                       {"source", kText}};
constexpr OwnColumn kAliasColumns[] = {{"library", kText}, {"name", kText}, {"label", kText}};
constexpr OwnColumn kUsageColumns[] = {{"prefix", kText}, {"day", kText}, {"copies", kInteger}, {"exports", kInteger}};
constexpr OwnColumn kRecentColumns[] = {{"icon_id", kInteger}, {"used_at", kInteger}};
constexpr OwnColumn kPrefColumns[] = {{"key", kText}, {"value", kText}};
constexpr OwnColumn kImportedColumns[] = {{"id", kText},  {"name", kText},     {"title", kText},
                                          {"svg", kText}, {"view_box", kText}, {"collection", kText, kNever}};
constexpr OwnColumn kIdColumns[] = {{"id", kText}};

// Parents before the rows that refer to them.
const OwnTable kOwnTables[] = {
    {"libraries", kLibraryColumns},
    {"icons", kIconColumns, true},
    {"removed_libraries", kPrefixColumns},
    {"projects", kProjectColumns, true},
    {"project_assets", kAssetColumns, false, true},
    {"icon_aliases", kAliasColumns},
    {"library_usage", kUsageColumns},
    {"recent_icons", kRecentColumns, true, true},
    {"app_prefs", kPrefColumns, false, false, create_app_prefs_table},
    {"imported_illustrations", kImportedColumns, false, false, create_illustration_tables},
    {"trashed_imported_illustrations", kImportedColumns, false, false, create_illustration_tables},
    {"hidden_illustrations", kIdColumns, false, false, create_illustration_tables},
    {"purged_illustrations", kIdColumns, false, false, create_illustration_tables},
    {"illustration_favorites", kIdColumns, false, false, create_illustration_favorites_table},
};

// The names under which SQLite reads a table's rowid, unless a column takes
// the name.
constexpr std::array<std::string_view, 3> kRowidNames = {"rowid", "oid", "_rowid_"};

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

// How the rows of one of our tables come out of a backup and into the staged
// file: both statements are made of our own names only.
struct TableCopy {
  const OwnTable* table;
  std::string select;                // on the backup
  std::string insert;                // into the staged file
  std::vector<Affinity> affinities;  // of the selected values, in order
};

struct BackupColumn {
  std::string name;
  bool generated;
};

Result<std::vector<BackupColumn>> backup_columns(sqlite3* db, std::string_view table) {
  return read_rows<BackupColumn>(db, kTableColumns, {std::string(table)},
                                 [](sqlite3_stmt* stmt) -> Result<BackupColumn> {
                                   auto name = column_text(stmt, 0);
                                   if (!name) return fail(name.error());
                                   return BackupColumn{std::move(*name), sqlite3_column_int64(stmt, 1) != 0};
                                 });
}

// None when the backup has no table of that name (a view of it counts as
// none); refused when its table cannot give our rows: a virtual table, a
// required column missing or computed, or no rowid where we keep it.
Result<std::optional<TableCopy>> plan_table(sqlite3* db, const OwnTable& table, std::int64_t version) {
  const std::string refused(kNotKemrit);
  auto kind = read_rows<std::pair<std::string, bool>>(
      db, kTableKind, {std::string(table.name)}, [](sqlite3_stmt* stmt) -> Result<std::pair<std::string, bool>> {
        auto type = column_text(stmt, 0);
        if (!type) return fail(type.error());
        return std::pair{std::move(*type), sqlite3_column_int64(stmt, 1) != 0};
      });
  if (!kind) return fail(refused);
  if (kind->empty() || kind->front().first == "view") return std::nullopt;
  const auto [type, without_rowid] = kind->front();
  if (type != "table") return fail(refused);
  auto columns = backup_columns(db, table.name);
  if (!columns) return fail(refused);

  TableCopy copy{&table, "SELECT ", "INSERT INTO " + std::string(table.name) + "(", {}};
  std::string values;
  auto add = [&](std::string_view select_name, std::string_view insert_name, Affinity affinity) {
    const bool first = copy.affinities.empty();
    copy.select += (first ? "" : ",") + std::string(select_name);
    copy.insert += (first ? "" : ",") + std::string(insert_name);
    copy.affinities.push_back(affinity);
    values += (first ? "?" : ",?") + std::to_string(copy.affinities.size());
  };
  if (!table.first_column_is_rowid) {
    auto free_name = std::ranges::find_if(kRowidNames, [&](std::string_view alias) {
      return std::ranges::none_of(*columns, [&](const BackupColumn& c) { return same_name(c.name, alias); });
    });
    if (without_rowid || free_name == kRowidNames.end()) return fail(refused);
    add(*free_name, "rowid", Affinity::integer);
  }
  for (const OwnColumn& own : table.columns) {
    auto found = std::ranges::find(*columns, own.name, &BackupColumn::name);
    if (found == columns->end()) {
      if (version >= own.required_from) return fail(refused);
      continue;  // the table's default
    }
    if (found->generated) return fail(refused);
    add(own.name, own.name, own.affinity);
  }
  copy.select += " FROM main." + std::string(table.name) + " NOT INDEXED";
  copy.insert += ") VALUES(" + values + ")";
  return copy;
}

// Every table of ours that the backup has, in copying order; refused when
// one of them cannot give our rows.
Result<std::vector<TableCopy>> plan_copy(sqlite3* db, std::int64_t version) {
  std::vector<TableCopy> plan;
  for (const OwnTable& table : kOwnTables) {
    auto copy = plan_table(db, table, version);
    if (!copy) return fail(copy.error());
    if (*copy) plan.push_back(std::move(**copy));
  }
  return plan;
}

// A value that an INTEGER column takes: an integer, or a text or real that
// the column's affinity turns into one without loss.
std::optional<std::int64_t> as_integer(sqlite3_value* value) {
  if (sqlite3_value_type(value) == SQLITE_INTEGER) return sqlite3_value_int64(value);
  // Converted on a copy: the affinity's own parse of a text.
  std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)> copy(sqlite3_value_dup(value), sqlite3_value_free);
  if (!copy) return std::nullopt;
  switch (sqlite3_value_numeric_type(copy.get())) {
    case SQLITE_INTEGER: return sqlite3_value_int64(copy.get());
    case SQLITE_FLOAT: {
      const double real = sqlite3_value_double(copy.get());
      // Within the range where every integer-valued double is an int64.
      if (!(real > -9223372036854775808.0 && real < 9223372036854775808.0)) return std::nullopt;
      const auto integer = static_cast<std::int64_t>(real);
      if (static_cast<double>(integer) != real) return std::nullopt;
      return integer;
    }
    default: return std::nullopt;
  }
}

// Binds the backup's value of one column as our column takes it; false for
// a value it does not take (NULL, a blob, a text or real that is no integer).
// A text is bound without a copy: it stays valid until the select steps.
bool bind_taken(sqlite3_stmt* insert, int index, sqlite3_stmt* select, int column, Affinity affinity) {
  const int type = sqlite3_column_type(select, column);
  if (type == SQLITE_NULL || type == SQLITE_BLOB) return false;
  if (affinity == Affinity::integer) {
    auto integer = as_integer(sqlite3_column_value(select, column));
    return integer && sqlite3_bind_int64(insert, index, *integer) == SQLITE_OK;
  }
  // A number in a TEXT column is stored as its text by the column's affinity.
  if (type == SQLITE_INTEGER) {
    return sqlite3_bind_int64(insert, index, sqlite3_column_int64(select, column)) == SQLITE_OK;
  }
  if (type == SQLITE_FLOAT) {
    return sqlite3_bind_double(insert, index, sqlite3_column_double(select, column)) == SQLITE_OK;
  }
  const auto* text = sqlite3_column_text(select, column);
  const int bytes = sqlite3_column_bytes(select, column);
  return text && sqlite3_bind_text64(insert, index, reinterpret_cast<const char*>(text),
                                     static_cast<sqlite3_uint64>(bytes), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

// The rows of one table, each with its rowid. A row that our table refuses
// (a value it does not take, a UNIQUE or primary key that repeats) refuses
// the backup; an orphan is left out where the table drops orphans.
Result<void> copy_rows(sqlite3* source, sqlite3* staged, const TableCopy& copy) {
  auto select = prepare(source, copy.select);
  if (!select) return fail(std::string(kNotKemrit));
  auto insert = prepare(staged, copy.insert);
  if (!insert) return fail(message(kRestoreFailed, insert.error()));
  for (;;) {
    auto row = step(select->get());
    if (!row) return fail(message(kRestoreFailed, row.error()));
    if (!*row) return {};
    sqlite3_stmt* ins = insert->get();
    for (int i = 0; i < static_cast<int>(copy.affinities.size()); ++i) {
      if (!bind_taken(ins, i + 1, select->get(), i, copy.affinities[static_cast<std::size_t>(i)])) {
        return fail(std::string(kNotKemrit));
      }
    }
    const int stepped = sqlite3_step(ins);
    const int code = sqlite3_extended_errcode(staged);
    sqlite3_reset(ins);
    if (stepped == SQLITE_DONE) continue;
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY && copy.table->drops_orphans) continue;
    if ((code & 0xff) == SQLITE_CONSTRAINT) return fail(std::string(kNotKemrit));
    return fail(message(kRestoreFailed, error_text(staged)));
  }
}

// The backup as the live file will hold it, in a new file beside it with
// the live file's page size: the tables made by init_db (and by the first
// uses the backup has seen), the backup's rows copied in with the backup's
// version, then the same migrations as a live file of that version gets.
// Nothing of the backup runs while they write.
Result<TempFile> stage_rows(sqlite3* source, const std::vector<TableCopy>& plan, std::int64_t version,
                            const fs::path& folder, std::int64_t page_size) {
  auto staged = TempFile::create(folder, kStagingPrefix);
  if (!staged) return fail(message(kRestoreFailed, staged.error()));
  auto db = open_db(staged->path().string());
  if (!db) return fail(message(kRestoreFailed, db.error()));
  // Thrown away unless complete: the live file gets its content through its
  // own connection, with its own durability.
  const std::string settings = "PRAGMA page_size=" + std::to_string(page_size) + ";PRAGMA synchronous=OFF";
  if (auto ok = exec(db->get(), settings.c_str()); !ok) return fail(message(kRestoreFailed, ok.error()));
  if (auto ok = init_db(db->get()); !ok) return fail(message(kRestoreFailed, ok.error()));
  for (const TableCopy& copy : plan) {
    if (!copy.table->create) continue;
    if (auto ok = copy.table->create(db->get()); !ok) return fail(message(kRestoreFailed, ok.error()));
  }
  // Written once, not first into a log and then again (the migrations below
  // set the log mode back); a rollback still works.
  if (auto ok = exec(db->get(), "PRAGMA journal_mode=MEMORY"); !ok) return fail(message(kRestoreFailed, ok.error()));

  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(message(kRestoreFailed, tx.error()));
  for (const TableCopy& copy : plan) {
    if (auto ok = copy_rows(source, db->get(), copy); !ok) return fail(ok.error());
  }
  // The backup's full-text rows are never taken; a migration below version 7
  // makes them, for later versions they are made here.
  if (version >= kFullTextRebuiltAt) {
    if (auto ok = rebuild_icon_fts(db->get(), std::nullopt); !ok) return fail(message(kRestoreFailed, ok.error()));
  }
  const std::string set_version = "PRAGMA user_version=" + std::to_string(version);
  if (auto ok = exec(db->get(), set_version.c_str()); !ok) return fail(message(kRestoreFailed, ok.error()));
  if (auto ok = tx->commit(); !ok) return fail(message(kRestoreFailed, ok.error()));
  // The migrations of that version, and the term list of the new rows.
  if (auto ok = init_db(db->get()); !ok) return fail(ok.error());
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

Result<void> replace_content(const fs::path& live, sqlite3* source, const std::vector<TableCopy>& plan,
                             std::int64_t version) {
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

  // Every backup is rebuilt and migrated in a file with the live page size
  // (which the backup API cannot change in a WAL file): the live content is
  // replaced once, by a complete database, or not at all.
  auto staged = stage_rows(source, plan, version, folder, *live_page_size);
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
  // One snapshot of the backup for the checks and the rows, should another
  // program write to it meanwhile.
  auto reading = Transaction::begin_read(source->get());
  if (!reading) return fail(std::string(kNotSqlite));
  auto version = check_backup(source->get());
  if (!version) return fail(version.error());

  const fs::path live = absolute(db_path);
  // The live file restored onto itself: nothing to replace.
  if (auto live_info = file_info(live); live_info && same_file(*live_info, *src_info)) return {};
  auto plan = plan_copy(source->get(), *version);
  if (!plan) return fail(plan.error());
  return replace_content(live, source->get(), *plan, *version);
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
