#include "store/search_tables.h"

#include "common/text.h"

namespace kemrit::store {

namespace {

constexpr const char* kAdditions =
    "CREATE INDEX IF NOT EXISTS icons_search_row ON icons(id,library,name,style,favorite);\n"
    "CREATE INDEX IF NOT EXISTS icons_name_library ON icons(name,library,style,favorite);\n"
    "CREATE TABLE IF NOT EXISTS search_terms(term TEXT PRIMARY KEY) WITHOUT ROWID;\n"
    "CREATE TABLE IF NOT EXISTS search_terms_mark(id INTEGER PRIMARY KEY CHECK(id=1),"
    "structure BLOB NOT NULL);\n";

// FTS5 keeps its segment list in one record of its data table; the record
// changes with every committed write to the index.
constexpr std::string_view kStructure = "SELECT block FROM icons_fts_data WHERE id=10";
constexpr std::string_view kMarkIsCurrent =
    "SELECT m.structure=d.block FROM search_terms_mark m, icons_fts_data d WHERE m.id=1 AND d.id=10";

Result<bool> mark_is_current(sqlite3* db) {
  auto stmt = prepare(db, kMarkIsCurrent);
  if (!stmt) return fail(stmt.error());
  auto row = step(stmt->get());
  if (!row) return fail(row.error());
  if (!*row) return false;
  return sqlite3_column_int(stmt->get(), 0) == 1;
}

// Reading the vocabulary table makes FTS5 write out what this transaction
// added, so the structure record read after it is the one the commit keeps.
Result<void> take_terms(sqlite3* db) {
  if (auto ok = exec(db, "DELETE FROM search_terms"); !ok) return ok;
  if (auto ok = exec(db, "INSERT INTO search_terms SELECT term FROM icons_vocab"); !ok) return ok;
  auto structure = prepare(db, kStructure);
  if (!structure) return fail(structure.error());
  auto row = step(structure->get());
  if (!row) return fail(row.error());
  if (!*row || sqlite3_column_type(structure->get(), 0) != SQLITE_BLOB) {
    return fail("the full-text index has no structure record");
  }
  const std::string block(static_cast<const char*>(sqlite3_column_blob(structure->get(), 0)),
                          static_cast<std::size_t>(sqlite3_column_bytes(structure->get(), 0)));
  auto mark = prepare(db, "INSERT OR REPLACE INTO search_terms_mark(id,structure) VALUES(1,?)");
  if (!mark) return fail(mark.error());
  if (sqlite3_bind_blob64(mark->get(), 1, block.data(), block.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    return fail(error_text(db));
  }
  return run(mark->get());
}

Result<std::string_view> term_at(sqlite3_stmt* stmt) {
  if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return fail("a term that is not text");
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
}

Result<Vocabulary> read_terms(sqlite3* db, std::string_view sql) {
  auto stmt = prepare(db, sql);
  if (!stmt) return fail(stmt.error());
  Vocabulary vocabulary;
  for (;;) {
    auto row = step(stmt->get());
    if (!row) return fail(row.error());
    if (!*row) return vocabulary;
    auto term = term_at(stmt->get());
    if (!term) return fail(term.error());
    vocabulary.terms.emplace_back(*term);
    vocabulary.lengths.push_back(static_cast<std::int64_t>(text::code_point_count(*term)));
    vocabulary.masks.push_back(byte_mask(*term));
  }
}

}  // namespace

std::uint64_t byte_mask(std::string_view text) {
  std::uint64_t mask = 0;
  for (const char ch : text) mask |= std::uint64_t{1} << (static_cast<unsigned char>(ch) & 63);
  return mask;
}

Result<void> add_search_tables(sqlite3* db) {
  auto tx = Transaction::begin(db);
  if (!tx) return fail(tx.error());
  if (auto ok = exec(db, kAdditions); !ok) return ok;
  auto current = mark_is_current(db);
  if (!current) return fail(current.error());
  if (!*current) {
    if (auto ok = take_terms(db); !ok) return ok;
  }
  return tx->commit();
}

void refresh_search_terms(sqlite3* db) {
  if (!exec(db, "SAVEPOINT refresh_search_terms")) return;
  if (!take_terms(db)) (void)exec(db, "ROLLBACK TO refresh_search_terms");
  (void)exec(db, "RELEASE refresh_search_terms");
}

std::optional<Vocabulary> read_search_terms(sqlite3* db) {
  auto current = mark_is_current(db);
  if (!current || !*current) return std::nullopt;
  auto terms = read_terms(db, "SELECT term FROM search_terms");
  if (!terms) return std::nullopt;
  return std::move(*terms);
}

Result<Vocabulary> read_vocabulary(sqlite3* db) { return read_terms(db, "SELECT term FROM icons_vocab"); }

}  // namespace kemrit::store
