#include "store/search_tables.h"

#include <algorithm>

#include "common/text.h"

namespace kemrit::store {

namespace {

constexpr const char* kAdditions =
    "CREATE INDEX IF NOT EXISTS icons_search_row ON icons(id,library,name,style,favorite);\n"
    "CREATE INDEX IF NOT EXISTS icons_name_library ON icons(name,library,style,favorite);\n"
    "CREATE TABLE IF NOT EXISTS search_terms(id INTEGER PRIMARY KEY CHECK(id=1),"
    "structure BLOB NOT NULL,terms BLOB NOT NULL);\n";
constexpr std::string_view kOwnIndexes =
    "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='icons' AND "
    "((name='icons_search_row' AND sql=?1) OR (name='icons_name_library' AND sql=?2))";

// FTS5 keeps its segment list in one record of its data table; the record
// changes with every committed write to the index.
constexpr std::string_view kStructure = "SELECT block FROM icons_fts_data WHERE id=10";
// Whether the current terms are there, by their size, without reading them.
constexpr std::string_view kCurrentTerms =
    "SELECT length(t.terms) FROM search_terms t, icons_fts_data d WHERE t.id=1 AND d.id=10 AND "
    "t.structure=d.block AND typeof(t.terms)='blob'";
// Where the current terms are and their size, without reading them.
constexpr std::string_view kCurrentTermsBlob =
    "SELECT t.rowid,length(t.terms) FROM search_terms t, icons_fts_data d WHERE t.id=1 AND d.id=10 AND "
    "t.structure=d.block AND typeof(t.terms)='blob'";

// Terms are stored one after another, each ended by a line feed, which the
// full-text tokenizer never leaves in a term.
constexpr char kTermEnd = Vocabulary::kEnd;

std::string_view blob_column(sqlite3_stmt* stmt, int index) {
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
  return {data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, index))};
}

Result<std::string_view> term_at(sqlite3_stmt* stmt) {
  if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return fail("a term that is not text");
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
}

// Reading the vocabulary table makes FTS5 write out what this transaction
// added, so the structure record read after it is the one the commit keeps.
Result<void> take_terms(sqlite3* db) {
  std::string terms;
  {
    auto vocab = prepare(db, "SELECT term FROM icons_vocab");
    if (!vocab) return fail(vocab.error());
    for (;;) {
      auto row = step(vocab->get());
      if (!row) return fail(row.error());
      if (!*row) break;
      auto term = term_at(vocab->get());
      if (!term) return fail(term.error());
      if (term->find(kTermEnd) != std::string_view::npos) return fail("a term holding a line feed");
      terms += *term;
      terms += kTermEnd;
    }
  }
  auto structure = prepare(db, kStructure);
  if (!structure) return fail(structure.error());
  auto row = step(structure->get());
  if (!row) return fail(row.error());
  if (!*row || sqlite3_column_type(structure->get(), 0) != SQLITE_BLOB) {
    return fail("the full-text index has no structure record");
  }
  // A list beyond the bound would not be read: none is kept, and the
  // search walks the vocabulary.
  if (terms.size() > kMaxTermListBytes) return exec(db, "DELETE FROM search_terms");
  const std::string block(blob_column(structure->get(), 0));
  auto save = prepare(db, "INSERT OR REPLACE INTO search_terms(id,structure,terms) VALUES(1,?,?)");
  if (!save) return fail(save.error());
  if (sqlite3_bind_blob64(save->get(), 1, block.data(), block.size(), SQLITE_STATIC) != SQLITE_OK ||
      sqlite3_bind_blob64(save->get(), 2, terms.data(), terms.size(), SQLITE_STATIC) != SQLITE_OK) {
    return fail(error_text(db));
  }
  return run(save->get());
}

Result<bool> terms_are_current(sqlite3* db) {
  auto stmt = prepare(db, kCurrentTerms);
  if (!stmt) return fail(stmt.error());
  auto row = step(stmt->get());
  if (!row) return fail(row.error());
  return *row && static_cast<std::uint64_t>(sqlite3_column_int64(stmt->get(), 0)) <= kMaxTermListBytes;
}

}  // namespace

Result<bool> has_search_indexes(sqlite3* db) {
  auto stmt = prepare_bound(db, kOwnIndexes, {std::string(kSearchRowIndex), std::string(kNameOrderIndex)});
  if (!stmt) return fail(stmt.error());
  auto row = step(stmt->get());
  if (!row) return fail(row.error());
  return *row && sqlite3_column_int(stmt->get(), 0) == 2;
}

std::uint64_t byte_mask(std::string_view text) {
  std::uint64_t mask = 0;
  for (const char ch : text) mask |= std::uint64_t{1} << (static_cast<unsigned char>(ch) & 63);
  return mask;
}

Result<void> add_search_tables(sqlite3* db) {
  auto tx = Transaction::begin(db);
  if (!tx) return fail(tx.error());
  if (auto ok = exec(db, kAdditions); !ok) return ok;
  // A term table that cannot be read or written (one of another shape, say)
  // keeps the indexes from being undone with it.
  if (auto current = terms_are_current(db); !current || !*current) refresh_search_terms(db);
  return tx->commit();
}

void refresh_search_terms(sqlite3* db) {
  if (!exec(db, "SAVEPOINT refresh_search_terms")) return;
  if (!take_terms(db)) (void)exec(db, "ROLLBACK TO refresh_search_terms");
  (void)exec(db, "RELEASE refresh_search_terms");
}

bool Vocabulary::add(std::string_view term) {
  if (term.find(kEnd) != std::string_view::npos) return false;
  text_ += term;
  text_ += kEnd;
  return true;
}

std::optional<Vocabulary> Vocabulary::of_terms(std::string terms) {
  if (!terms.empty() && terms.back() != kEnd) return std::nullopt;
  Vocabulary vocabulary;
  vocabulary.text_ = std::move(terms);
  return vocabulary;
}

void Vocabulary::index() {
  if (!entries_.empty()) return;
  entries_.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), kEnd)));
  for_each([&](std::string_view term, std::int64_t length, std::uint64_t mask) {
    entries_.push_back({mask, static_cast<std::uint32_t>(term.size()), static_cast<std::uint32_t>(length)});
  });
}

std::optional<Vocabulary> read_search_terms(sqlite3* db) {
  auto stmt = prepare(db, kCurrentTermsBlob);
  if (!stmt) return std::nullopt;
  auto row = step(stmt->get());
  if (!row || !*row) return std::nullopt;
  const sqlite3_int64 rowid = sqlite3_column_int64(stmt->get(), 0);
  const auto size = static_cast<std::size_t>(sqlite3_column_int64(stmt->get(), 1));
  // Beyond the bound it is not ours to trust with the memory and time of
  // every fuzzy retry: the vocabulary is walked instead.
  if (size > kMaxTermListBytes) return std::nullopt;
  // Read straight into the vocabulary's own text: as a column value SQLite
  // would first gather the whole list into a buffer of its own.
  sqlite3_blob* blob = nullptr;
  const int opened = sqlite3_blob_open(db, "main", "search_terms", "terms", rowid, 0, &blob);
  struct Close {
    sqlite3_blob* blob;
    ~Close() { sqlite3_blob_close(blob); }
  } close{blob};
  if (opened != SQLITE_OK || static_cast<std::size_t>(sqlite3_blob_bytes(blob)) != size) return std::nullopt;
  std::string terms(size, '\0');
  if (sqlite3_blob_read(blob, terms.data(), static_cast<int>(size), 0) != SQLITE_OK) return std::nullopt;
  return Vocabulary::of_terms(std::move(terms));  // none: not written by this program
}

Result<Vocabulary> read_vocabulary(sqlite3* db) {
  auto stmt = prepare(db, "SELECT term FROM icons_vocab");
  if (!stmt) return fail(stmt.error());
  Vocabulary vocabulary;
  for (;;) {
    auto row = step(stmt->get());
    if (!row) return fail(row.error());
    if (!*row) return vocabulary;
    auto term = term_at(stmt->get());
    if (!term) return fail(term.error());
    if (!vocabulary.add(*term)) return fail("a term holding a line feed");
  }
}

}  // namespace kemrit::store
