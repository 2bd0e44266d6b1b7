/*
 * Wraps SQLite C calls so that each failure comes back as an error value rather than a raw result
 * code. `try_` functions keep SQLite's extended code and a failure kind in `DbError`; their plain
 * twins keep only the message, through `text_only`. Statements go through `prepare`, `bind_all`,
 * then `step` or `run`, and columns are read only when their storage class is the one asked for.
 * `Transaction` owns an open transaction until `commit` succeeds; until then its destructor rolls
 * it back.
 */
#include "store/sqlite.h"

namespace kemrit::store {

std::string error_text(sqlite3* db) {
  // A null handle has no message of its own, so it gets SQLite's generic text for SQLITE_NOMEM.
  return db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(SQLITE_NOMEM));
}

namespace {

DbFailure failure_of(int code) {
  // Extended codes keep the primary code in the low byte, so SQLITE_BUSY_SNAPSHOT (517) masks to
  // SQLITE_BUSY (5) and counts as busy.
  if ((code & 0xff) == SQLITE_BUSY) return DbFailure::busy;
  // Only these two extended codes count as unique; NOT NULL, CHECK or foreign-key failures are
  // other.
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) return DbFailure::unique;
  return DbFailure::other;
}

// The connection's last failure; read right after the call that failed.
DbError last_error(sqlite3* db) {
  // Must run before any other call on the connection, which would overwrite the code.
  const int code = sqlite3_extended_errcode(db);
  return DbError{failure_of(code), code, error_text(db)};
}

// Drops the kind and code, keeping only the message.
Result<void> text_only(DbResult<void> done) {
  if (!done) return fail(std::move(done.error().text));
  return {};
}

}  // namespace

DbResult<void> try_exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    DbError error = last_error(db);
    // sqlite3_exec's own message is preferred over the connection's; sqlite3_free on null does
    // nothing.
    if (message) error.text = message;
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

Result<void> exec(sqlite3* db, const char* sql) { return text_only(try_exec(db, sql)); }

Result<Stmt> prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    // On failure `raw` may still be null, and finalizing null does nothing.
    sqlite3_finalize(raw);
    return fail(error_text(db));
  }
  // SQL that is empty or only a comment prepares successfully but yields no statement.
  if (!raw) return fail("not an SQL statement");
  return Stmt(raw);
}

namespace {
Result<void> check_bind(sqlite3_stmt* stmt, int rc) {
  if (rc == SQLITE_OK) return {};
  // SQLITE_RANGE gets its own text: the index is outside 1..parameter count.
  if (rc == SQLITE_RANGE) return fail("Invalid parameter index");
  return fail(error_text(sqlite3_db_handle(stmt)));
}
}  // namespace

Result<void> bind(sqlite3_stmt* stmt, int index, std::int64_t value) {
  return check_bind(stmt, sqlite3_bind_int64(stmt, index, value));
}

Result<void> bind(sqlite3_stmt* stmt, int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` need not outlive the call.
  return check_bind(stmt, sqlite3_bind_text64(stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> bind_null(sqlite3_stmt* stmt, int index) { return check_bind(stmt, sqlite3_bind_null(stmt, index)); }

Result<void> bind(sqlite3_stmt* stmt, int index, const SqlValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return bind(stmt, index, *number);
  if (const auto* str = std::get_if<std::string>(&value)) {
    return bind(stmt, index, std::string_view(*str));
  }
  // The remaining alternative, std::monostate, binds NULL.
  return bind_null(stmt, index);
}

Result<void> bind_all(sqlite3_stmt* stmt, const std::vector<SqlValue>& values) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  // Counts must match exactly: "?1, ?2" with three values fails before anything is bound.
  if (expected != static_cast<int>(values.size())) {
    return fail("Wrong number of parameters passed to query. Got " + std::to_string(values.size()) + ", needed " +
                std::to_string(expected));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Parameters are numbered from 1, so values[0] binds to ?1.
    if (auto ok = bind(stmt, static_cast<int>(i + 1), values[i]); !ok) return ok;
  }
  return {};
}

Result<Stmt> prepare_bound(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  auto stmt = prepare(db, sql);
  if (!stmt) return stmt;
  if (auto ok = bind_all(stmt->get(), params); !ok) return fail(ok.error());
  return stmt;
}

DbResult<void> try_execute(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  auto stmt = prepare(db, sql);
  if (!stmt) {
    // The message comes from `prepare`; the code and kind come from the connection.
    DbError error = last_error(db);
    error.text = std::move(stmt.error());
    return std::unexpected(std::move(error));
  }
  if (auto ok = bind_all(stmt->get(), params); !ok) {
    // A count or range mismatch is not a connection error, so it gets a fixed kind and code.
    return std::unexpected(DbError{DbFailure::other, SQLITE_ERROR, std::move(ok.error())});
  }
  int rc;
  // Any rows are stepped over and discarded.
  while ((rc = sqlite3_step(stmt->get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return std::unexpected(last_error(db));
  return {};
}

Result<void> execute(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  return text_only(try_execute(db, sql, params));
}

Result<bool> step(sqlite3_stmt* stmt) {
  switch (sqlite3_step(stmt)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: return false;
    // Kind and code are lost here; callers that need them use `try_execute`.
    default: return fail(error_text(sqlite3_db_handle(stmt)));
  }
}

Result<void> run(sqlite3_stmt* stmt) {
  for (;;) {
    auto more = step(stmt);
    // Stops at the first failing step; the statement is not reset.
    if (!more) return fail(more.error());
    if (!*more) return {};
  }
}

namespace {
const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

std::string wrong_type(sqlite3_stmt* stmt, int index, int type) {
  const char* name = sqlite3_column_name(stmt, index);
  return std::string("Invalid column type ") + type_name(type) + " at index: " + std::to_string(index) +
         ", name: " + (name ? name : "");
}
}  // namespace

Result<std::int64_t> column_int(sqlite3_stmt* stmt, int index) {
  const int type = sqlite3_column_type(stmt, index);
  // NULL is its own storage class, so a NULL column is an error, not 0.
  if (type != SQLITE_INTEGER) return fail(wrong_type(stmt, index, type));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt, index));
}

Result<std::string> column_text(sqlite3_stmt* stmt, int index) {
  auto text = column_text_view(stmt, index);
  if (!text) return fail(std::move(text.error()));
  return std::string(*text);
}

Result<std::string_view> column_text_view(sqlite3_stmt* stmt, int index) {
  const int type = sqlite3_column_type(stmt, index);
  if (type != SQLITE_TEXT) return fail(wrong_type(stmt, index, type));
  // The type is checked first, so sqlite3_column_text never converts a number or NULL into text.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index)));
}

Result<Transaction> Transaction::begin(sqlite3* db) {
  // IMMEDIATE takes the write lock at once.
  if (auto ok = exec(db, "BEGIN IMMEDIATE"); !ok) return fail(ok.error());
  return Transaction(db);
}

Result<Transaction> Transaction::begin_read(sqlite3* db) {
  if (auto ok = exec(db, "BEGIN DEFERRED"); !ok) return fail(ok.error());
  return Transaction(db);
}

Result<void> Transaction::commit() {
  if (auto ok = exec(db_, "COMMIT"); !ok) return ok;
  // Only after a successful COMMIT; a failed one keeps `db_`, so the destructor still rolls back.
  db_ = nullptr;
  return {};
}

Transaction::~Transaction() {
  // A failed COMMIT may leave the transaction open; ROLLBACK ends it either way.
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace kemrit::store
