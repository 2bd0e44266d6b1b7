#include "store/search.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "chinese/expand.h"
#include "common/text.h"
#include "store/db.h"
#include "store/icon_item.h"
#include "store/ranking.h"

namespace kemrit::store {

namespace {

using Clock = std::chrono::steady_clock;

// From this schema version on, user-given alias labels take part in search.
constexpr std::int64_t kAliasVersion = 8;

constexpr std::string_view kNotRemoved = "i.library NOT IN (SELECT prefix FROM removed_libraries)";
constexpr std::string_view kTextMatch =
    "i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ?)";
constexpr std::string_view kTextOrAliasMatch =
    "i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ? UNION SELECT matched.id FROM "
    "icon_aliases a JOIN icons matched ON matched.library=a.library AND matched.name=a.name WHERE "
    "a.label=? OR a.label LIKE ? ESCAPE '\\')";

// For a business term: the best icon of each concept first, so the page opens
// with one receipt, one invoice ... instead of ten variants of the first.
constexpr std::string_view kConceptFirst =
    "(icon_relevance(i.name) < 1000 AND ROW_NUMBER() OVER (\n"
    "       PARTITION BY icon_concept(i.name)\n"
    "       ORDER BY icon_relevance(i.name), length(i.name), i.name, i.library\n"
    "    ) = 1) DESC,";
static_assert(kConceptFirst.size() == 186);
constexpr std::string_view kAliasFirst =
    "EXISTS (SELECT 1 FROM icon_aliases a WHERE a.label=? AND a.library=i.library AND "
    "a.name=i.name) DESC,";

constexpr std::string_view kVocabSql = "SELECT term FROM icons_vocab WHERE length(term) BETWEEN ? AND ?";
constexpr std::size_t kFuzzyTermsPerWord = 16;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool has_cjk(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (text::is_cjk(text::next_code_point(s, pos))) return true;
  }
  return false;
}

// A LIKE pattern that finds `text` anywhere, with \, % and _ taken literally.
std::string contains_pattern(std::string_view text) {
  std::string out = "%";
  for (char ch : text) {
    if (ch == '\\' || ch == '%' || ch == '_') out += '\\';
    out += ch;
  }
  out += '%';
  return out;
}

Result<std::int64_t> count_matches(sqlite3_stmt* stmt, const std::vector<SqlValue>& params) {
  sqlite3_reset(stmt);
  if (auto ok = bind_all(stmt, params); !ok) return fail(ok.error());
  auto row = read_single_row<std::int64_t>(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail("Query returned no rows");
  return std::get<0>(**row);
}

std::string_view strip_quotes_and_stars(std::string_view s) {
  const auto is_mark = [](char ch) { return ch == '"' || ch == '*'; };
  while (!s.empty() && is_mark(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_mark(s.back())) s.remove_suffix(1);
  return s;
}

std::u32string code_points(std::string_view s) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < s.size()) out += text::next_code_point(s, pos);
  return out;
}

// One substituted character, or two neighbours swapped.
bool one_substitution_or_swap(const std::u32string& a, const std::u32string& b) {
  std::size_t first = a.size();
  int differences = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (++differences == 1) first = i;
  }
  if (differences == 1) return true;
  return differences == 2 && first + 1 < a.size() && a[first + 1] != b[first + 1] &&
         a[first] == b[first + 1] && a[first + 1] == b[first];
}

// The longer text is the shorter one with at most one character inserted.
bool one_insertion(const std::u32string& shorter, const std::u32string& longer) {
  std::size_t i = 0;
  std::size_t j = 0;
  bool skipped = false;
  while (i < shorter.size() && j < longer.size()) {
    if (shorter[i] == longer[j]) {
      ++i;
      ++j;
    } else if (!skipped) {
      skipped = true;
      ++j;
    } else {
      break;
    }
  }
  return i == shorter.size();
}

// Lower is closer; none when the vocabulary term is not close enough.
std::optional<int> closeness(std::string_view term, const std::u32string& term_chars,
                             std::string_view candidate) {
  const std::size_t n = term_chars.size();
  if (candidate.starts_with(term)) return 0;
  if (n <= 2) return std::nullopt;
  if (candidate.find(term) != std::string_view::npos) return 1;
  if (n == 3) return std::nullopt;
  const std::size_t m = text::code_point_count(candidate);
  if (m + 1 < n || m > n + 1) return std::nullopt;
  const std::u32string other = code_points(candidate);
  if (other.size() == n) {
    return one_substitution_or_swap(term_chars, other) ? std::optional(2) : std::nullopt;
  }
  const bool close = other.size() < n ? one_insertion(other, term_chars)
                                      : one_insertion(term_chars, other);
  return close ? std::optional(2) : std::nullopt;
}

struct Scored {
  int score;
  std::string term;
};

struct FuzzyWord {
  std::string_view term;
  std::u32string chars;
  std::int64_t shortest;  // the window of vocabulary term lengths, in characters
  std::int64_t longest;
  std::vector<Scored> scored;
};

// The page in two steps with the same rows and order as the one statement
// "SELECT <icon columns> FROM icons i JOIN libraries l ON l.prefix=i.library
// <where> ORDER BY <order> LIMIT ? OFFSET ?": first the ids, sorting only the
// ordering keys, then the columns of those ids. Sorting whole rows would carry
// every match's SVG body through the sorter (and the window of the concept
// ranking); the order is total (it ends in name and set prefix, which are
// unique together), so the ids fix the page exactly.
Result<nlohmann::json> read_page(sqlite3* db, const std::string& where, const std::string& order,
                                 const std::vector<SqlValue>& params) {
  auto ids = prepare(db, "SELECT i.id FROM icons i JOIN libraries l ON l.prefix=i.library" + where +
                             " ORDER BY " + order + " LIMIT ? OFFSET ?");
  if (!ids) return fail(ids.error());
  if (auto ok = bind_all(ids->get(), params); !ok) return fail(ok.error());
  auto row = prepare(db, "SELECT " + std::string(kIconColumns) +
                             " FROM icons i JOIN libraries l ON l.prefix=i.library WHERE i.id=?");
  if (!row) return fail(row.error());
  nlohmann::json items = nlohmann::json::array();
  for (;;) {
    auto more = step(ids->get());
    if (!more) return fail(more.error());
    if (!*more) return items;
    auto id = column_int(ids->get(), 0);
    if (!id) return fail(id.error());
    if (auto ok = bind(row->get(), 1, *id); !ok) return fail(ok.error());
    auto item = read_single_row<nlohmann::json>(row->get(), icon_row_to_json);
    if (!item) return fail(item.error());
    if (!*item) return fail("Query returned no rows");  // cannot happen within one snapshot
    items.push_back(std::move(**item));
  }
}

}  // namespace

Result<std::optional<std::string>> fuzzy_vocab_query(sqlite3* db, std::string_view query) {
  const std::optional<std::string> none;
  const std::string expression = chinese::expand_chinese_query(query);

  // Each word looks at the vocabulary terms of its own length window. One
  // read of the union of the windows serves all words: the vocabulary table
  // walks the whole index on every read, whatever the window.
  std::vector<FuzzyWord> words;
  bool ends_early = false;
  for (auto group : text::split(expression, " AND ")) {
    const std::string_view term = strip_quotes_and_stars(group);
    if (term.empty()) {
      ends_early = true;
      break;
    }
    FuzzyWord word{term, code_points(term), 0, 0, {}};
    const auto n = static_cast<std::int64_t>(word.chars.size());
    word.shortest = std::max<std::int64_t>(n - 1, 1);
    word.longest = n + 16;
    words.push_back(std::move(word));
  }
  if (words.empty()) return none;

  std::int64_t shortest = words.front().shortest;
  std::int64_t longest = words.front().longest;
  for (const auto& word : words) {
    shortest = std::min(shortest, word.shortest);
    longest = std::max(longest, word.longest);
  }
  auto vocab = prepare(db, kVocabSql);
  if (!vocab) return fail(vocab.error());
  sqlite3_stmt* stmt = vocab->get();
  if (auto ok = bind_all(stmt, {SqlValue(shortest), SqlValue(longest)}); !ok) return fail(ok.error());
  for (;;) {
    auto row = step(stmt);
    if (!row) return fail(row.error());
    if (!*row) break;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!data) continue;  // fts5vocab never yields a NULL term
    const std::string_view candidate(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    const auto length = static_cast<std::int64_t>(text::code_point_count(candidate));
    for (auto& word : words) {
      if (length < word.shortest || length > word.longest) continue;
      if (auto score = closeness(word.term, word.chars, candidate)) {
        word.scored.push_back({*score, std::string(candidate)});
      }
    }
  }

  std::string joined;
  for (auto& word : words) {
    if (word.scored.empty()) return none;
    auto& scored = word.scored;
    const auto kept = std::min(scored.size(), kFuzzyTermsPerWord);
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept),
                      scored.end(), [](const Scored& a, const Scored& b) {
                        return a.score != b.score ? a.score < b.score : a.term < b.term;
                      });
    if (!joined.empty()) joined += " AND ";
    joined += '(';
    for (std::size_t i = 0; i < kept; ++i) {
      if (i) joined += " OR ";
      joined += '"' + scored[i].term + '"';
    }
    joined += ')';
  }
  if (ends_early) return none;
  return std::optional(std::move(joined));
}

Result<SearchResult> run_search(const std::string& path, std::string_view query,
                                const std::optional<std::string>& library, bool favorites,
                                std::uint32_t page, std::string_view style,
                                std::uint32_t page_size) {
  if (page_size == 0 || page_size > kMaxPageSize) return fail("Invalid page size");
  const auto start = Clock::now();

  auto db = open_search_db(path);
  if (!db) return fail(db.error());
  const std::string expression = chinese::expand_chinese_query(query);

  std::vector<std::string_view> conditions = {kNotRemoved};
  std::vector<SqlValue> params;

  // One snapshot for the counts and both page statements.
  auto snapshot = Transaction::begin_read(db->get());
  if (!snapshot) return fail(snapshot.error());

  auto version = schema_version(db->get());
  if (!version) return fail(version.error());
  const bool aliases = *version >= kAliasVersion;

  const std::string_view trimmed = text::trim(query);
  const std::string lq = text::to_lower(trimmed);

  if (!expression.empty()) {
    params.emplace_back(expression);
    if (aliases) {
      conditions.push_back(kTextOrAliasMatch);
      params.emplace_back(lq);
      params.emplace_back(contains_pattern(lq));
    } else {
      conditions.push_back(kTextMatch);
    }
  } else if (!trimmed.empty()) {
    // Nothing to search for (only punctuation, say): answered before the
    // style is even looked at.
    SearchResult empty = nlohmann::json::object();
    empty["items"] = nlohmann::json::array();
    empty["total"] = 0;
    empty["elapsedMs"] = ms_since(start);
    return empty;
  }

  if (style == "line" || style == "fill") {
    conditions.push_back("i.style=?");
    params.emplace_back(std::string(style));
  } else if (style != "all") {
    return fail("Invalid icon style");
  }
  if (library) {
    conditions.push_back("i.library=?");
    params.emplace_back(*library);
  }
  if (favorites) conditions.push_back("i.favorite=1");
  const std::string where = " WHERE " + text::join(conditions, " AND ");

  auto count = prepare(db->get(), "SELECT count(*) FROM icons i" + where);
  if (!count) return fail(count.error());
  auto total = count_matches(count->get(), params);
  if (!total) return fail(total.error());

  // Nothing found: retry a Chinese query with its core term (twice at most,
  // each time shortening the last try), then with close vocabulary terms.
  std::string matched(query);
  if (*total == 0 && has_cjk(query)) {
    std::string current(query);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto core = chinese::normalize_chinese_query(current);
      if (!core) break;
      std::string core_expression = chinese::expand_chinese_query(*core);
      if (core_expression.empty()) break;
      params.front() = std::move(core_expression);
      total = count_matches(count->get(), params);
      if (!total) return fail(total.error());
      current = std::move(*core);
      if (*total > 0) {
        matched = current;
        break;
      }
    }
  }
  if (*total == 0 && !trimmed.empty()) {
    auto fuzzy = fuzzy_vocab_query(db->get(), query);
    if (!fuzzy) return fail(fuzzy.error());
    if (*fuzzy) {
      params.front() = std::move(**fuzzy);
      total = count_matches(count->get(), params);
      if (!total) return fail(total.error());
    }
  }
  count = Stmt();

  std::string order;
  if (trimmed.empty()) {
    order = "i.name,i.library";
  } else {
    const std::string exact = text::join(text::split_white_space(lq), "-");
    const std::string_view pinyin_word = chinese::lookup_pinyin(matched).value_or(matched);

    std::vector<std::string_view> preferred;
    if (auto names = chinese::preferred_icon_names(pinyin_word)) {
      preferred = std::move(*names);
    } else if (auto words = chinese::lookup_keyword_map(pinyin_word)) {
      preferred = text::split_white_space(*words);
    }
    std::string_view relevance;
    if (!preferred.empty()) {
      if (auto ok = register_icon_relevance(db->get(), preferred); !ok) return fail(ok.error());
      relevance = "icon_relevance(i.name),";
    }
    std::string_view concept_first;
    if (chinese::business_term_names(pinyin_word)) {
      if (auto ok = register_icon_concept(db->get()); !ok) return fail(ok.error());
      concept_first = kConceptFirst;
    }
    std::string_view alias_first;
    if (aliases) {
      params.emplace_back(lq);
      alias_first = kAliasFirst;
    }
    params.emplace_back(exact);
    order = std::string(concept_first) + std::string(alias_first) + "(i.name=?) DESC," +
            std::string(relevance) + "length(i.name),i.name,i.library";
  }

  params.emplace_back(static_cast<std::int64_t>(page_size));
  params.emplace_back(static_cast<std::int64_t>(std::uint64_t{page} * page_size));
  auto items = read_page(db->get(), where, order, params);
  if (!items) return fail(items.error());
  if (auto ok = snapshot->commit(); !ok) return fail(ok.error());

  SearchResult result = nlohmann::json::object();
  result["items"] = std::move(*items);
  result["total"] = *total;
  result["matchedQuery"] = std::move(matched);
  result["elapsedMs"] = ms_since(start);
  return result;
}

Result<SearchResult> search_job(const std::string& path, std::string_view query,
                                const std::optional<std::string>& library, bool favorites,
                                std::uint32_t page, std::string_view style,
                                std::uint32_t page_size) {
  return run_search(path, query, library, favorites, page, style, page_size);
}

}  // namespace kemrit::store
