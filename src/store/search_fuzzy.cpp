#include "store/search_fuzzy.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "chinese/expand.h"
#include "common/text.h"

namespace kemrit::store {

namespace {

constexpr std::string_view kVocabSql = "SELECT term FROM icons_vocab WHERE length(term) BETWEEN ? AND ?";
constexpr std::size_t kFuzzyTermsPerWord = 16;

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

// One substituted character, or two neighbours swapped. `a` and `b` are
// sequences of code points of equal length (ASCII bytes are their own).
template <class A, class B>
bool one_substitution_or_swap(const A& a, const B& b) {
  std::size_t first = a.size();
  int differences = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (char32_t(a[i]) == char32_t(b[i])) continue;
    if (++differences == 1) first = i;
  }
  if (differences == 1) return true;
  return differences == 2 && first + 1 < a.size() && char32_t(a[first + 1]) != char32_t(b[first + 1]) &&
         char32_t(a[first]) == char32_t(b[first + 1]) && char32_t(a[first + 1]) == char32_t(b[first]);
}

// The longer text is the shorter one with at most one character inserted.
template <class S, class L>
bool one_insertion(const S& shorter, const L& longer) {
  std::size_t i = 0;
  std::size_t j = 0;
  bool skipped = false;
  while (i < shorter.size() && j < longer.size()) {
    if (char32_t(shorter[i]) == char32_t(longer[j])) {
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

// One edit apart: same length with one substitution or swap, or one
// character more or less.
template <class A, class B>
bool one_edit(const A& term, const B& other) {
  if (other.size() == term.size()) return one_substitution_or_swap(term, other);
  return other.size() < term.size() ? one_insertion(other, term) : one_insertion(term, other);
}

// starts_with and find for the short texts of the vocabulary, without a
// library call per comparison: the fuzzy retry makes one for every word and
// every term.
bool begins_with(std::string_view text, std::string_view part) {
  if (text.size() < part.size()) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (text[i] != part[i]) return false;
  }
  return true;
}

bool contains(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  if (text.size() < part.size()) return false;
  const std::size_t last = text.size() - part.size();
  for (std::size_t at = 0; at <= last; ++at) {
    if (text[at] == part[0] && begins_with(text.substr(at + 1), part.substr(1))) return true;
  }
  return false;
}

struct Scored {
  int score;
  std::string_view term;
};

struct FuzzyWord {
  std::string_view term;
  std::u32string chars;
  std::uint64_t mask;
  bool ascii;
  std::int64_t shortest;  // the window of vocabulary term lengths, in characters
  std::int64_t longest;
  std::vector<Scored> scored;

  // Lower is closer; none when `candidate` (of `length` characters, with the
  // byte mask `mask`) is not close enough.
  std::optional<int> closeness(std::string_view candidate, std::int64_t length, std::uint64_t candidate_mask) const {
    const auto n = static_cast<std::int64_t>(chars.size());
    // Bytes of the word the candidate lacks: with any, it can neither begin
    // with nor contain the word; an ASCII word one edit away lacks one at most.
    // (A bit test rather than std::popcount, a library call on the baseline
    // x86-64 this is built for.)
    const std::uint64_t missing = mask & ~candidate_mask;
    if (missing == 0) {
      if (begins_with(candidate, term)) return 0;
      if (n <= 2) return std::nullopt;
      if (contains(candidate, term)) return 1;
    } else if (n <= 2 || (ascii && (missing & (missing - 1)) != 0)) {
      return std::nullopt;
    }
    if (n <= 3) return std::nullopt;
    if (length + 1 < n || length > n + 1) return std::nullopt;
    // ASCII on both sides: bytes are code points, nothing to decode.
    const bool close = ascii && length == static_cast<std::int64_t>(candidate.size())
                           ? one_edit(term, candidate)
                           : one_edit(chars, code_points(candidate));
    return close ? std::optional(2) : std::nullopt;
  }
};

// The words of the fuzzy retry: one per " AND " group of the query's
// expansion. `ends_early`: a group has nothing left to look for, so the retry
// has no expression whatever the vocabulary holds.
struct FuzzyWords {
  std::string expression;  // the words point into it
  std::vector<FuzzyWord> words;
  bool ends_early = false;
  std::int64_t shortest = 0;
  std::int64_t longest = 0;

  explicit FuzzyWords(std::string_view query) : expression(chinese::expand_chinese_query(query)) {
    for (auto group : text::split(expression, " AND ")) {
      const std::string_view term = strip_quotes_and_stars(group);
      if (term.empty()) {
        ends_early = true;
        break;
      }
      FuzzyWord word{term, code_points(term), byte_mask(term), false, 0, 0, {}};
      word.ascii = word.chars.size() == term.size();
      const auto n = static_cast<std::int64_t>(word.chars.size());
      word.shortest = std::max<std::int64_t>(n - 1, 1);
      word.longest = n + 16;
      words.push_back(std::move(word));
    }
    for (const auto& word : words) {
      shortest = shortest == 0 ? word.shortest : std::min(shortest, word.shortest);
      longest = std::max(longest, word.longest);
    }
  }
  FuzzyWords(const FuzzyWords&) = delete;

  // Scores one vocabulary term against every word; answers whether any kept
  // it (the scored terms point into `candidate`).
  bool score(std::string_view candidate, std::int64_t length, std::uint64_t mask) {
    bool kept = false;
    for (auto& word : words) {
      if (length < word.shortest || length > word.longest) continue;
      if (auto score = word.closeness(candidate, length, mask)) {
        word.scored.push_back({*score, candidate});
        kept = true;
      }
    }
    return kept;
  }

  // Each word's 16 closest terms, the words joined with " AND ".
  std::optional<std::string> expression_found() {
    if (words.empty() || ends_early) return std::nullopt;
    std::string joined;
    for (auto& word : words) {
      if (word.scored.empty()) return std::nullopt;
      auto& scored = word.scored;
      const auto kept = std::min(scored.size(), kFuzzyTermsPerWord);
      std::partial_sort(
          scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(),
          [](const Scored& a, const Scored& b) { return a.score != b.score ? a.score < b.score : a.term < b.term; });
      if (!joined.empty()) joined += " AND ";
      joined += '(';
      for (std::size_t i = 0; i < kept; ++i) {
        if (i) joined += " OR ";
        joined += '"';
        joined += scored[i].term;
        joined += '"';
      }
      joined += ')';
    }
    return joined;
  }
};

}  // namespace

std::optional<std::string> fuzzy_expression(const Vocabulary& vocabulary, std::string_view query) {
  FuzzyWords fuzzy(query);
  if (fuzzy.words.empty() || fuzzy.ends_early) return std::nullopt;
  vocabulary.for_each([&](std::string_view term, std::int64_t length, std::uint64_t mask) {
    if (length >= fuzzy.shortest && length <= fuzzy.longest) fuzzy.score(term, length, mask);
  });
  return fuzzy.expression_found();
}

Result<std::optional<std::string>> fuzzy_vocab_query(sqlite3* db, std::string_view query) {
  // Each word looks at the vocabulary terms of its own length window. One
  // read of the union of the windows serves all words: the vocabulary table
  // walks the whole index on every read, whatever the window.
  FuzzyWords fuzzy(query);
  if (fuzzy.words.empty()) return std::optional<std::string>();
  auto vocab = prepare_bound(db, kVocabSql, {SqlValue(fuzzy.shortest), SqlValue(fuzzy.longest)});
  if (!vocab) return fail(vocab.error());
  sqlite3_stmt* stmt = vocab->get();
  std::deque<std::string> kept;  // the scored terms; a row's text lasts only until the next step
  for (;;) {
    auto row = step(stmt);
    if (!row) return fail(row.error());
    if (!*row) break;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (!data) continue;  // fts5vocab never yields a NULL term
    const std::string_view candidate(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    const std::string& copy = kept.emplace_back(candidate);
    if (!fuzzy.score(copy, static_cast<std::int64_t>(text::code_point_count(candidate)), byte_mask(candidate))) {
      kept.pop_back();
    }
  }
  return fuzzy.expression_found();
}

}  // namespace kemrit::store
