#pragma once
// Thin RAII layer over the SQLite C API: owned connections and statements,
// a transaction guard, and column readers that refuse NULL or a wrong type
// instead of inventing "" or 0. Every failure becomes the library's message.
#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"

namespace kemrit::store {

struct DbCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// A bound parameter: a 64-bit integer, a text, or NULL.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;

std::string error_text(sqlite3* db);

// A failed statement with the kind of failure, for the callers that act on
// it (waiting out a busy file, telling a taken name); the rest take the text.
enum class DbFailure {
  other,
  busy,    // SQLITE_BUSY: another connection holds the lock
  unique,  // a UNIQUE or PRIMARY KEY constraint
};
struct DbError {
  DbFailure kind = DbFailure::other;
  int code = SQLITE_ERROR;  // SQLite's extended result code
  std::string text;         // the library's message
};
template <class T>
using DbResult = std::expected<T, DbError>;

// Runs one or more statements without results (sqlite3_exec).
DbResult<void> try_exec(sqlite3* db, const char* sql);
Result<void> exec(sqlite3* db, const char* sql);
Result<Stmt> prepare(sqlite3* db, std::string_view sql);

Result<void> bind(sqlite3_stmt* stmt, int index, std::int64_t value);
Result<void> bind(sqlite3_stmt* stmt, int index, std::string_view value);
Result<void> bind_null(sqlite3_stmt* stmt, int index);
Result<void> bind(sqlite3_stmt* stmt, int index, const SqlValue& value);
Result<void> bind_all(sqlite3_stmt* stmt, const std::vector<SqlValue>& values);

// A prepared statement with `params` bound to ?1, ?2, ...
Result<Stmt> prepare_bound(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params);
// Runs one statement without results.
DbResult<void> try_execute(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params);
Result<void> execute(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params);

// One step: true when a row is ready, false when the statement is done.
Result<bool> step(sqlite3_stmt* stmt);
// Steps a statement that returns no rows (or ignores them) to its end.
Result<void> run(sqlite3_stmt* stmt);

// Column readers: an error for NULL or any other storage class than asked.
Result<std::int64_t> column_int(sqlite3_stmt* stmt, int index);
Result<std::string> column_text(sqlite3_stmt* stmt, int index);
// The same text without a copy; valid until the statement steps or resets.
Result<std::string_view> column_text_view(sqlite3_stmt* stmt, int index);

template <class T>
Result<T> column(sqlite3_stmt* stmt, int index);
template <>
inline Result<std::int64_t> column<std::int64_t>(sqlite3_stmt* stmt, int index) {
  return column_int(stmt, index);
}
template <>
inline Result<std::string> column<std::string>(sqlite3_stmt* stmt, int index) {
  return column_text(stmt, index);
}

// The first sizeof...(T) columns of the current row, each std::int64_t or
// std::string; the error of the first column that cannot be read.
template <class... T>
Result<std::tuple<T...>> read_columns(sqlite3_stmt* stmt) {
  // clang-format 14 misreads a template lambda called where it is written.
  // clang-format off
  return [stmt]<std::size_t... I>(std::index_sequence<I...>) -> Result<std::tuple<T...>> {
    std::tuple<Result<T>...> cells{column<T>(stmt, static_cast<int>(I))...};
    std::string error;
    const bool ok = (... && (std::get<I>(cells) ? true : (error = std::get<I>(cells).error(), false)));
    if (!ok) return fail(std::move(error));
    return std::tuple<T...>{std::move(*std::get<I>(cells))...};
  }(std::index_sequence_for<T...>{});
  // clang-format on
}

// The first row of `stmt` (prepared and bound) through `read_row`
// (sqlite3_stmt* -> Result<Row>), or none when it yields no row. The
// statement is reset afterwards, ready for new bindings; a statement with
// RETURNING has made all its changes by its first row.
template <class Row, class Reader>
Result<std::optional<Row>> read_single_row(sqlite3_stmt* stmt, Reader read_row) {
  struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() { sqlite3_reset(stmt); }
  } reset{stmt};
  auto found = step(stmt);
  if (!found) return fail(found.error());
  if (!*found) return std::optional<Row>();
  Result<Row> row = read_row(stmt);
  if (!row) return fail(row.error());
  return std::optional<Row>(std::move(*row));
}

// The first row's first sizeof...(T) columns, or none.
template <class... T>
Result<std::optional<std::tuple<T...>>> read_single_row(sqlite3_stmt* stmt) {
  return read_single_row<std::tuple<T...>>(stmt, read_columns<T...>);
}

// The row of `sql` with `params` bound, as its first sizeof...(T) columns;
// "Query returned no rows" when there is none.
template <class... T>
Result<std::tuple<T...>> read_one_row(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  auto stmt = prepare_bound(db, sql, params);
  if (!stmt) return fail(stmt.error());
  auto row = read_single_row<T...>(stmt->get());
  if (!row) return fail(row.error());
  if (!*row) return fail("Query returned no rows");
  return std::move(**row);
}

// Every row of a statement through `read_row` (sqlite3_stmt* -> Result<Row>),
// in row order; the first error ends the reading.
template <class Row, class Reader>
Result<std::vector<Row>> read_rows(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params,
                                   Reader read_row) {
  auto stmt = prepare_bound(db, sql, params);
  if (!stmt) return fail(stmt.error());
  std::vector<Row> rows;
  for (;;) {
    auto more = step(stmt->get());
    if (!more) return fail(more.error());
    if (!*more) return rows;
    Result<Row> row = read_row(stmt->get());
    if (!row) return fail(row.error());
    rows.push_back(std::move(*row));
  }
}

// A transaction that ends in "ROLLBACK" (destructor) unless committed.
// `begin` is for changes: "BEGIN IMMEDIATE" takes the write lock at once, so a
// transaction that reads before it writes waits out another writer (busy
// timeout) instead of failing with "database is locked" when the other writer
// commits first. `begin_read` ("BEGIN DEFERRED") gives several reads one
// snapshot, also on read-only connections.
class Transaction {
 public:
  static Result<Transaction> begin(sqlite3* db);
  static Result<Transaction> begin_read(sqlite3* db);
  Result<void> commit();
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

 private:
  explicit Transaction(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace kemrit::store
