#include "store/search_connections.h"

#include <sys/stat.h>

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>

#include "store/db.h"

namespace kemrit::store {

namespace {

// Enough for the desktop's searches as the user types and an MCP server;
// more callers at once get connections of their own that close after use.
constexpr std::size_t kIdlePerFile = 4;
constexpr std::size_t kIdleInAll = 8;

struct FileStamp {
  dev_t device;
  ino_t inode;
  off_t size;
  std::int64_t modified_ns;
  bool operator==(const FileStamp&) const = default;
};

// A main file written outside SQLite's locks (copied over, replaced) shows a
// new inode, size or time; SQLite itself only writes it when it checkpoints,
// so a change costs at most a new connection now and then.
std::optional<FileStamp> stamp_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size,
                   std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace

struct KeptConnection {
  std::string path;
  Db db;
  std::optional<FileStamp> stamp;  // none: closed after this use
  std::optional<std::int64_t> data_version;
  std::optional<Vocabulary> vocabulary;
  std::optional<bool> indexes;
  std::optional<std::set<std::string, std::less<>>> prefixes;
  SetColumnsCache set_columns;
};

namespace {

struct Pool {
  std::mutex mutex;
  std::list<std::unique_ptr<KeptConnection>> idle;  // oldest first
};

// Never destroyed: a search may still be running on some thread while the
// process exits, and closing a read-only connection at exit changes nothing.
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

// True when a statement of `db` is still running. The full-text table keeps
// statements of its own prepared on the connection; they are reset, not busy.
bool has_running_statement(sqlite3* db) {
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt)) {
    if (sqlite3_stmt_busy(stmt)) return true;
  }
  return false;
}

void hand_back(std::unique_ptr<KeptConnection> kept) {
  sqlite3* db = kept->db.get();
  // Only a connection with nothing left running goes back; the search's
  // guards end its statements and transaction before this.
  if (!kept->stamp || !sqlite3_get_autocommit(db) || has_running_statement(db)) return;
  std::list<std::unique_ptr<KeptConnection>> closing;
  {
    std::lock_guard lock(pool().mutex);
    auto& idle = pool().idle;
    const std::string path = kept->path;
    idle.push_back(std::move(kept));
    std::size_t same_file = 0;
    for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
      if ((*it)->path == path) ++same_file;
    }
    for (auto it = idle.begin(); it != idle.end() && same_file > kIdlePerFile;) {
      if ((*it)->path == path) {
        closing.splice(closing.end(), idle, it++);
        --same_file;
      } else {
        ++it;
      }
    }
    while (idle.size() > kIdleInAll) closing.splice(closing.end(), idle, idle.begin());
  }
}

}  // namespace

SearchConnection::SearchConnection(KeptConnection* kept) : kept_(kept) {}

SearchConnection::SearchConnection(SearchConnection&& other) noexcept : kept_(other.kept_) { other.kept_ = nullptr; }

SearchConnection::~SearchConnection() {
  if (kept_) hand_back(std::unique_ptr<KeptConnection>(kept_));
}

sqlite3* SearchConnection::get() const { return kept_->db.get(); }

Result<void> SearchConnection::sync() {
  auto row = read_one_row<std::int64_t>(get(), "PRAGMA data_version", {});
  if (!row) return fail(row.error());
  const std::int64_t version = std::get<0>(*row);
  if (kept_->data_version != version) {
    kept_->data_version = version;
    kept_->vocabulary.reset();
    kept_->indexes.reset();
    kept_->prefixes.reset();
    kept_->set_columns.clear();
  }
  return {};
}

Result<const Vocabulary*> SearchConnection::vocabulary() {
  // The stored terms stand in for the vocabulary table; without that table
  // the fuzzy retry fails, as it does reading it.
  if (auto table = prepare(get(), "SELECT term FROM icons_vocab WHERE 0"); !table) {
    return fail(table.error());
  }
  if (!kept_->vocabulary) {
    if (auto stored = read_search_terms(get())) {
      kept_->vocabulary = std::move(*stored);
    } else {
      auto walked = read_vocabulary(get());
      if (!walked) return fail(walked.error());
      kept_->vocabulary = std::move(*walked);
    }
  } else {
    kept_->vocabulary->index();  // read again: this connection is being kept
  }
  return &*kept_->vocabulary;
}

Result<bool> SearchConnection::has_search_indexes() {
  if (!kept_->indexes) {
    auto found = store::has_search_indexes(get());
    if (!found) return fail(found.error());
    kept_->indexes = *found;
  }
  return *kept_->indexes;
}

Result<const std::set<std::string, std::less<>>*> SearchConnection::set_prefixes() {
  if (!kept_->prefixes) {
    auto stmt = prepare(get(), "SELECT prefix FROM libraries");
    if (!stmt) return fail(stmt.error());
    std::set<std::string, std::less<>> prefixes;
    for (;;) {
      auto row = step(stmt->get());
      if (!row) return fail(row.error());
      if (!*row) break;
      if (sqlite3_column_type(stmt->get(), 0) != SQLITE_TEXT) continue;
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt->get(), 0));
      prefixes.emplace(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt->get(), 0)));
    }
    kept_->prefixes = std::move(prefixes);
  }
  return &*kept_->prefixes;
}

SetColumnsCache& SearchConnection::set_columns() { return kept_->set_columns; }

Result<SearchConnection> check_out_search_connection(const std::string& path) {
  const auto before = stamp_of(path);
  std::list<std::unique_ptr<KeptConnection>> closing;
  if (before) {
    std::lock_guard lock(pool().mutex);
    auto& idle = pool().idle;
    for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
      if ((*it)->path != path || (*it)->stamp != before) continue;
      KeptConnection* kept = it->release();
      idle.erase(std::next(it).base());
      return SearchConnection(kept);
    }
    // Connections to what the path named before are of no further use.
    for (auto it = idle.begin(); it != idle.end();) {
      if ((*it)->path == path) {
        closing.splice(closing.end(), idle, it++);
      } else {
        ++it;
      }
    }
  }
  closing.clear();
  auto db = open_checked_out_search_db(path);
  if (!db) return fail(db.error());
  // Kept only when the path named the same file before and after the open.
  const auto after = stamp_of(path);
  auto kept = std::make_unique<KeptConnection>();
  kept->path = path;
  kept->db = std::move(*db);
  if (before && before == after) kept->stamp = before;
  return SearchConnection(kept.release());
}

void close_search_connections() {
  std::list<std::unique_ptr<KeptConnection>> closing;
  std::lock_guard lock(pool().mutex);
  closing.swap(pool().idle);
}

}  // namespace kemrit::store
