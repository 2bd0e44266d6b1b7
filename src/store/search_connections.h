#pragma once
// Read-only connections kept between searches. Opening a connection and
// reading the schema is a good part of a short search, and a kept connection
// keeps its page cache and what the search worked out from the file.
//
// Each connection serves one caller at a time: a search checks one out, uses
// it on its own thread and hands it back when it ends. What a connection
// caches is valid for one value of PRAGMA data_version, which SQLite changes
// whenever another connection (in this process or another) commits; the
// search reads it inside its read transaction and drops the caches when it
// moved. A file that was replaced or rewritten outside SQLite (another inode,
// size or modification time) gets a new connection.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "common/result.h"
#include "store/icon_item.h"
#include "store/search_tables.h"
#include "store/sqlite.h"

namespace kemrit::store {

struct KeptConnection;

// The set columns of icon items by the icons' set prefix, looked up as pages
// need them; none where the join of the icon with its libraries row must
// answer (no such row, more than one, a column that is not text).
using SetColumnsCache = std::map<std::string, std::optional<SetColumns>, std::less<>>;

// One checked-out connection, handed back (or closed) when it goes away.
class SearchConnection {
 public:
  SearchConnection(SearchConnection&& other) noexcept;
  SearchConnection& operator=(SearchConnection&&) = delete;
  ~SearchConnection();

  sqlite3* get() const;

  // Inside the read transaction, after its first read: checks PRAGMA
  // data_version and forgets the caches when another connection committed.
  Result<void> sync();

  // The full-text vocabulary for the fuzzy retry: cached, else the stored
  // term list when it is current, else a walk over icons_vocab.
  Result<const Vocabulary*> vocabulary();

  // Whether the search's own indexes are there (has_search_indexes), cached.
  Result<bool> has_search_indexes();

  // The text prefixes of the libraries rows, cached: an icon is listed only
  // with its set's row, and a text library equals a prefix exactly when their
  // bytes are equal (BINARY, no affinity change between two TEXT columns).
  Result<const std::set<std::string, std::less<>>*> set_prefixes();

  // The set columns looked up so far, for read_icons_by_id; emptied with the
  // other caches.
  SetColumnsCache& set_columns();

 private:
  friend Result<SearchConnection> check_out_search_connection(const std::string& path);
  explicit SearchConnection(KeptConnection* kept);
  KeptConnection* kept_;
};

// A connection to `path` for one search: a kept one when the file is still
// the one it was opened on, else a new one (the search connection of the
// schema: read-only, 15 s busy timeout). Fails with the open's error text.
Result<SearchConnection> check_out_search_connection(const std::string& path);

// Closes every idle kept connection (tests that replace files use it).
void close_search_connections();

}  // namespace kemrit::store
