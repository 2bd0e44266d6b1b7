// The search through its own indexes (store/search_tables.h): the same count,
// matched query and page as the statements give, in far less time on a large
// file. A query with a match expression is answered by one pass over its
// matches that counts them and ranks them at once, reading each match's few
// columns from icons_search_row instead of its icons row with the SVG body;
// a blank query counts from index ranges and walks icons_name_library in the
// order of its page. Whatever this code cannot answer exactly (a missing
// index, a value of a type it does not rank) ends in an error, and the search
// uses the statements.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chinese/expand.h"
#include "common/text.h"
#include "store/ranking.h"
#include "store/search_fuzzy.h"
#include "store/search_page.h"
#include "store/search_parts.h"
#include "store/search_tables.h"

namespace kemrit::store {

namespace {

// The statements' "IN (full-text matches UNION alias matches)" as two INs:
// the same set, without gathering every full-text match into a temporary
// table first.
constexpr std::string_view kTextOrAliasMatch =
    "(i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ?) OR i.id IN (SELECT matched.id "
    "FROM icon_aliases a JOIN icons matched ON matched.library=a.library AND matched.name=a.name "
    "WHERE a.label=? OR a.label LIKE ? ESCAPE '\\'))";
// Whether any alias matches the query, and whether any label equals it.
constexpr std::string_view kAnyAliasMatchOrLabel =
    "SELECT EXISTS(SELECT 1 FROM icon_aliases a JOIN icons matched ON matched.library=a.library AND "
    "matched.name=a.name WHERE a.label=?1 OR a.label LIKE ?2 ESCAPE '\\'),"
    "EXISTS(SELECT 1 FROM icon_aliases WHERE label=?1)";
constexpr std::string_view kAliasEquals =
    "EXISTS (SELECT 1 FROM icon_aliases a WHERE a.label=? AND a.library=i.library AND a.name=i.name)";

Result<std::int64_t> single_int(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  auto row = read_one_row<std::int64_t>(db, sql, params);
  if (!row) return fail(row.error());
  return std::get<0>(*row);
}

// A well-formed term of an expansion's alternative group: a quoted text
// without quotes inside, with or without the prefix star.
bool is_plain_term(std::string_view piece) {
  if (piece.ends_with('*')) piece.remove_suffix(1);
  return piece.size() >= 2 && piece.front() == '"' && piece.back() == '"' &&
         piece.substr(1, piece.size() - 2).find('"') == std::string_view::npos;
}

// The expression with each alternative group naming every term once (a word
// that two table rows give comes twice): the same icons match, and the
// full-text table has less to merge. Anything of another shape stays as it is.
std::string without_repeated_terms(const std::string& expression) {
  std::vector<std::string> groups;
  for (std::string_view group : text::split(expression, " AND ")) {
    if (group.size() < 2 || group.front() != '(' || group.back() != ')') {
      groups.emplace_back(group);
      continue;
    }
    std::vector<std::string_view> terms;
    for (std::string_view term : text::split(group.substr(1, group.size() - 2), " OR ")) {
      if (!is_plain_term(term)) return expression;
      if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(term);
    }
    groups.push_back("(" + text::join(terms, " OR ") + ")");
  }
  return text::join(std::vector<std::string_view>(groups.begin(), groups.end()), " AND ");
}

// The filters after the text condition, as the statements have them.
void add_filters(const PreparedSearch& request, std::string& where, std::vector<SqlValue>& params) {
  if (request.style) {
    where += " AND i.style=?";
    params.emplace_back(*request.style);
  }
  if (*request.library) {
    where += " AND i.library=?";
    params.emplace_back(**request.library);
  }
  if (request.favorites) where += " AND i.favorite=1";
}

// One match as the order sees it. SQL computes every key (the comparison with
// the query's words, the length in characters, the ranking functions), so
// only integers and byte strings are compared here; BINARY collation is byte
// order, then the shorter text first, as std::string compares.
struct Candidate {
  std::int64_t id = 0;
  bool concept_first = false;  // the best icon of its concept, for a business term
  bool alias = false;          // carries the query as an alias label
  bool exact = false;          // its name is the query's words joined by "-"
  std::int64_t relevance = 0;
  std::int64_t length = 0;
  std::string name;
  std::string library;
  std::string concept_key;
};

// The keys of a match still in SQLite's row buffer.
struct CandidateView {
  bool concept_first = false;
  bool alias = false;
  bool exact = false;
  std::int64_t relevance = 0;
  std::int64_t length = 0;
  std::string_view name;
  std::string_view library;
};

// a comes before b in the page order.
template <class A, class B>
bool before(const A& a, const B& b) {
  if (a.concept_first != b.concept_first) return a.concept_first;
  if (a.alias != b.alias) return a.alias;
  if (a.exact != b.exact) return a.exact;
  if (a.relevance != b.relevance) return a.relevance < b.relevance;
  if (a.length != b.length) return a.length < b.length;
  if (const int c = std::string_view(a.name).compare(b.name); c != 0) return c < 0;
  return std::string_view(a.library) < std::string_view(b.library);
}
constexpr auto kBefore = [](const Candidate& a, const Candidate& b) { return before(a, b); };

// Within a concept: relevance, length, name, set (the window's own order).
bool better_in_concept(const Candidate& a, const Candidate& b) {
  if (a.relevance != b.relevance) return a.relevance < b.relevance;
  if (a.length != b.length) return a.length < b.length;
  if (const int c = a.name.compare(b.name); c != 0) return c < 0;
  return a.library < b.library;
}

std::optional<std::string_view> text_column(sqlite3_stmt* stmt, int index) {
  if (sqlite3_column_type(stmt, index) != SQLITE_TEXT) return std::nullopt;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, index)));
}

// The `keep` first of the candidates seen, best first: a heap whose top is
// the last of them, so most matches are turned away by a few integer
// comparisons without copying their names.
class TopCandidates {
 public:
  explicit TopCandidates(std::uint64_t keep) : keep_(keep) {}

  template <class C>
  bool wants(const C& probe) const {
    if (keep_ == 0) return false;
    return heap_.size() < keep_ || before(probe, heap_.front());
  }
  void add(Candidate candidate) {
    if (heap_.size() == keep_) {
      std::pop_heap(heap_.begin(), heap_.end(), kBefore);
      heap_.pop_back();
    }
    heap_.push_back(std::move(candidate));
    std::push_heap(heap_.begin(), heap_.end(), kBefore);
  }
  std::vector<Candidate> sorted() && {
    std::sort_heap(heap_.begin(), heap_.end(), kBefore);
    return std::move(heap_);
  }

 private:
  std::uint64_t keep_;
  std::vector<Candidate> heap_;
};

struct Pass {
  std::int64_t total = 0;
  std::vector<std::int64_t> page;
};

// What every pass of one search shares.
struct PassOptions {
  const std::set<std::string, std::less<>>& sets;  // the prefixes that have a set row
  bool alias_matches = false;  // some alias label matches the query: the statements' alias condition
  bool alias_labels = false;   // some label equals it: the alias key of the order
};

// One pass over the matches of `expression`: counts every icon that the
// statements' count counts, and ranks those that have their set's row (the
// page joins libraries) in the page order of `matched`.
Result<Pass> ranked_pass(sqlite3* db, const PreparedSearch& request, const PassOptions& options,
                         const std::string& expression, std::string_view matched) {
  const auto& [sets, alias_matches, alias_labels] = options;
  const Ranking ranking = ranking_for(matched);
  const bool relevance = !ranking.preferred.empty();
  // The concept order ranks by relevance; the tables give every business
  // term preferred names.
  if (ranking.business && !relevance) return fail("a business term without preferred names");

  // icon_relevance and icon_concept are worked out here from the name, as the
  // SQL functions would (for text that is valid UTF-8; anything else fails
  // there and so makes the statements answer).
  std::string sql = "SELECT i.id,i.name,i.library,length(i.name),(i.name=?)";
  std::vector<SqlValue> params = {request.exact};
  if (alias_labels) {
    sql += ",";
    sql += kAliasEquals;
    params.emplace_back(request.lq);
  }
  if (alias_matches) {
    sql += " FROM icons i INDEXED BY icons_search_row WHERE ";
    sql += kNotRemoved;
    sql += " AND ";
    sql += kTextOrAliasMatch;
    params.emplace_back(expression);
    params.emplace_back(request.lq);
    params.emplace_back(request.like);
  } else {
    // "i.id IN (full-text matches)" as a join: full-text row ids are unique,
    // so each icon comes once, and the matches are not gathered first.
    sql +=
        " FROM icons_fts f JOIN icons i INDEXED BY icons_search_row ON i.id=f.rowid WHERE "
        "icons_fts MATCH ? AND ";
    sql += kNotRemoved;
    params.emplace_back(expression);
  }
  add_filters(request, sql, params);
  auto stmt = prepare_bound(db, sql, params);
  if (!stmt) return fail(stmt.error());
  sqlite3_stmt* row = stmt->get();

  const int alias_at = 5;
  const std::uint64_t keep = static_cast<std::uint64_t>(request.offset()) + request.page_size;
  TopCandidates top(keep);
  std::vector<Candidate> all;  // a business term ranks within concepts first
  Pass pass;
  for (;;) {
    auto more = step(row);
    if (!more) return fail(more.error());
    if (!*more) break;
    ++pass.total;
    const auto name = text_column(row, 1);
    const auto library = text_column(row, 2);
    if (!name || !library || sqlite3_column_type(row, 3) != SQLITE_INTEGER) {
      return fail("a name or set that is not text");
    }
    if (!sets.contains(*library)) continue;  // no set row: counted, never listed (the page joins libraries)
    if ((relevance || ranking.business) && !text::is_valid_utf8(*name)) return fail("a name that is not UTF-8");
    CandidateView view;
    view.length = sqlite3_column_int64(row, 3);
    view.exact = sqlite3_column_int(row, 4) != 0;
    if (relevance) view.relevance = icon_relevance_value(*name, ranking.preferred);
    if (alias_labels) view.alias = sqlite3_column_int(row, alias_at) != 0;
    view.name = *name;
    view.library = *library;
    std::string_view concept_key;
    if (ranking.business) {
      concept_key = icon_concept_key(*name);
    } else if (!top.wants(view)) {
      continue;  // turned away before its names are copied
    }
    Candidate candidate{sqlite3_column_int64(row, 0),
                        false,
                        view.alias,
                        view.exact,
                        view.relevance,
                        view.length,
                        std::string(view.name),
                        std::string(view.library),
                        std::string(concept_key)};
    if (ranking.business) {
      all.push_back(std::move(candidate));
    } else {
      top.add(std::move(candidate));
    }
  }

  std::vector<Candidate> ranked;
  if (ranking.business) {
    // Per concept the best icon leads, when its relevance is below 1000.
    std::unordered_map<std::string_view, std::size_t> best;
    for (std::size_t i = 0; i < all.size(); ++i) {
      auto [at, fresh] = best.try_emplace(all[i].concept_key, i);
      if (!fresh && better_in_concept(all[i], all[at->second])) at->second = i;
    }
    for (const auto& [key, i] : best) all[i].concept_first = all[i].relevance < 1000;
    best.clear();
    for (auto& candidate : all) {
      if (top.wants(candidate)) top.add(std::move(candidate));
    }
  }
  ranked = std::move(top).sorted();
  for (std::size_t i = static_cast<std::size_t>(request.offset()); i < ranked.size(); ++i) {
    pass.page.push_back(ranked[i].id);
  }
  return pass;
}

Result<SearchOutcome> ranked_search(SearchConnection& connection, const PreparedSearch& request) {
  sqlite3* db = connection.get();
  bool alias_matches = false;
  bool alias_labels = false;
  if (request.aliases) {
    auto any = read_one_row<std::int64_t, std::int64_t>(db, kAnyAliasMatchOrLabel, {request.lq, request.like});
    if (!any) return fail(any.error());
    alias_matches = std::get<0>(*any) != 0;
    alias_labels = std::get<1>(*any) != 0;
  }

  // The query itself, then (nothing found) a Chinese query's core terms, then
  // close terms of the vocabulary.
  std::string matched(request.query);
  auto sets = connection.set_prefixes();
  if (!sets) return fail(sets.error());
  const PassOptions options{**sets, alias_matches, alias_labels};
  auto pass = ranked_pass(db, request, options, without_repeated_terms(request.expression), matched);
  if (!pass) return fail(pass.error());
  if (pass->total == 0 && text::has_cjk(request.query)) {
    std::string current(request.query);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto core = chinese::normalize_chinese_query(current);
      if (!core) break;
      const std::string core_expression = chinese::expand_chinese_query(*core);
      if (core_expression.empty()) break;
      pass = ranked_pass(db, request, options, without_repeated_terms(core_expression), *core);
      if (!pass) return fail(pass.error());
      current = std::move(*core);
      if (pass->total > 0) {
        matched = current;
        break;
      }
    }
  }
  if (pass->total == 0 && !request.trimmed.empty()) {
    auto vocabulary = connection.vocabulary();
    if (!vocabulary) return fail(vocabulary.error());
    if (auto fuzzy = fuzzy_expression(**vocabulary, request.query)) {
      pass = ranked_pass(db, request, options, *fuzzy, matched);
      if (!pass) return fail(pass.error());
    }
  }
  auto items = read_icons_by_id(db, pass->page, &connection.set_columns());
  if (!items) return fail(items.error());
  return SearchOutcome{std::move(*items), pass->total, std::move(matched)};
}

// A blank query: every icon of the sets that are not removed, by name and set.
Result<SearchOutcome> blank_search(SearchConnection& connection, const PreparedSearch& request) {
  sqlite3* db = connection.get();
  std::string conditions(kNotRemoved);
  std::vector<SqlValue> params;
  add_filters(request, conditions, params);
  std::string where = " WHERE " + conditions;
  const bool filtered = request.style || *request.library || request.favorites;

  Result<std::int64_t> total = 0;
  if (request.favorites) {
    // Few icons are favourites: their ids from the partial index, the rest of
    // each from the narrow one.
    total = single_int(db,
                       "SELECT count(*) FROM icons i INDEXED BY icons_search_row WHERE i.id IN "
                       "(SELECT id FROM icons WHERE favorite=1) AND " +
                           conditions,
                       params);
  } else if (!filtered) {
    // All icons less those of removed sets, two index counts. NOT IN is not
    // the opposite of IN when the list holds a NULL; the statements handle that.
    auto null_prefix = single_int(db, "SELECT EXISTS(SELECT 1 FROM removed_libraries WHERE prefix IS NULL)", {});
    if (!null_prefix) return fail(null_prefix.error());
    if (*null_prefix) return fail("a removed set without a prefix");
    total = single_int(db,
                       "SELECT (SELECT count(*) FROM icons)-(SELECT count(*) FROM icons WHERE library "
                       "IN (SELECT prefix FROM removed_libraries))",
                       {});
  } else {
    total = single_int(db, "SELECT count(*) FROM icons i" + where, params);
  }
  if (!total) return fail(total.error());

  // In one set its own index gives the order; otherwise the name index does,
  // and the walk stops at the end of the page.
  std::string sql = "SELECT i.id FROM icons i ";
  if (request.favorites) {
    sql += "INDEXED BY icons_search_row ";
    where += " AND i.id IN (SELECT id FROM icons WHERE favorite=1)";
  } else if (!*request.library) {
    sql += "INDEXED BY icons_name_library ";
  }
  sql += "JOIN libraries l ON l.prefix=i.library" + where + " ORDER BY i.name,i.library LIMIT ? OFFSET ?";
  params.emplace_back(static_cast<std::int64_t>(request.page_size));
  params.emplace_back(request.offset());
  auto items = read_listed_icons(db, sql, params, &connection.set_columns());
  if (!items) return fail(items.error());
  return SearchOutcome{std::move(*items), *total, std::string(request.query)};
}

}  // namespace

Result<SearchOutcome> search_in_one_pass(SearchConnection& connection, const PreparedSearch& request) {
  auto indexes = connection.has_search_indexes();
  if (!indexes) return fail(indexes.error());
  if (!*indexes) return fail("the search's own indexes are missing");
  if (request.expression.empty()) return blank_search(connection, request);
  return ranked_search(connection, request);
}

}  // namespace kemrit::store
