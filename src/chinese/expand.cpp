#include "chinese/expand.h"

#include <algorithm>
#include <cstdint>

#include "chinese/tables.h"
#include "chinese/word_index.h"
#include "common/embedded.h"
#include "common/text.h"

KEMRIT_DECLARE_EMBEDDED(word_index_bin)

namespace kemrit::chinese {

namespace {

using ByFirst = std::unordered_map<char32_t, std::vector<std::string_view>>;

char32_t first_code_point(std::string_view s) {
  std::size_t pos = 0;
  return text::next_code_point(s, pos);
}

bool all_cjk(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (!text::is_cjk(text::next_code_point(s, pos))) return false;
  }
  return true;
}

// More than one character, all of them in U+3400..U+9FFF.
bool is_cjk_term(std::string_view s) { return text::code_point_count(s) > 1 && all_cjk(s); }

void sort_longest_first(std::vector<std::string_view>& words) {
  std::stable_sort(words.begin(), words.end(),
                   [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
}

// Splits a longest-first list by first character. Each bucket keeps the
// order, so the first entry of a bucket that begins a text is the longest
// one of the whole list that does: segmentation scans one short bucket
// instead of thousands of words.
ByFirst index_by_first(const std::vector<std::string_view>& longest_first) {
  ByFirst index;
  for (auto word : longest_first) {
    if (word.empty()) continue;
    auto& bucket = index[first_code_point(word)];
    if (std::find(bucket.begin(), bucket.end(), word) == bucket.end()) bucket.push_back(word);
  }
  return index;
}

// The tables worked out from the word files, each built on its first use
// (once, also under concurrent first use): an English word needs only the
// keyword map, which the build indexed (chinese/word_index.h), and a
// process's first search should not pay for the segmentation indexes or the
// core-term candidates it never reads.
// The Chinese keyword terms, only a non-ASCII segment or a core term reads.
struct KeywordTerms {
  std::vector<std::string_view> longest_first;
  ByFirst by_first;
};

struct Segmentation {
  ByFirst vocabulary_by_first;  // concept-group Chinese words, longest first
  std::unordered_map<char32_t, std::vector<const Synonym*>> synonyms_by_first;  // table order
};

const WordIndex& keyword_table() {
  static const WordIndex table(keyword_map_text(), KEMRIT_EMBEDDED(word_index_bin).data(),
                               KEMRIT_EMBEDDED(word_index_bin).size());
  return table;
}

// The keyword map's entries in the order their keys first appear.
const std::vector<WordIndex::Entry>& keyword_entries() {
  static const std::vector<WordIndex::Entry> entries = [] {
    std::vector<WordIndex::Entry> all;
    all.reserve(keyword_table().size());
    for (std::size_t at = 0; at < keyword_table().size(); ++at) all.push_back(keyword_table().entry(at));
    return all;
  }();
  return entries;
}

const KeywordTerms& keyword_term_table() {
  static const KeywordTerms table = [] {
    KeywordTerms k;
    for (const auto& [key, words] : keyword_entries()) {
      if (is_cjk_term(key)) k.longest_first.push_back(key);
    }
    sort_longest_first(k.longest_first);
    k.by_first = index_by_first(k.longest_first);
    return k;
  }();
  return table;
}

const Segmentation& segmentation() {
  static const Segmentation table = [] {
    Segmentation d;
    std::vector<std::string_view> vocabulary;
    for (const auto& group : concept_groups()) {
      vocabulary.insert(vocabulary.end(), group.chinese.begin(), group.chinese.end());
    }
    sort_longest_first(vocabulary);
    d.vocabulary_by_first = index_by_first(vocabulary);

    for (const auto& row : synonyms()) {
      if (!row.key.empty()) d.synonyms_by_first[first_code_point(row.key)].push_back(&row);
    }
    return d;
  }();
  return table;
}

// The known words that may be a core term, in the order whose last entry
// wins a tie: keyword terms, synonym keys, concept-group Chinese words.
const std::vector<std::string_view>& core_candidates() {
  static const std::vector<std::string_view> table = [] {
    std::vector<std::string_view> candidates = keyword_term_table().longest_first;
    for (const auto& row : synonyms()) {
      if (is_cjk_term(row.key)) candidates.push_back(row.key);
    }
    for (const auto& group : concept_groups()) {
      for (auto word : group.chinese) {
        if (is_cjk_term(word)) candidates.push_back(word);
      }
    }
    return candidates;
  }();
  return table;
}

enum class Hyphens { kept, spaced };

// An FTS5 phrase with a prefix match. Nothing is escaped: every text that
// gets here is a table word (tested to hold no '"') or a run of letters and
// digits.
void append_term(std::string& out, std::string_view word, Hyphens hyphens) {
  out += '"';
  if (hyphens == Hyphens::spaced) {
    for (char ch : word) out += ch == '-' ? ' ' : ch;
  } else {
    out += word;
  }
  out += "\"*";
}

void append_group(std::string& out, const std::vector<std::string_view>& words, Hyphens hyphens) {
  out += '(';
  bool first = true;
  for (auto word : words) {
    if (!first) out += " OR ";
    first = false;
    append_term(out, word, hyphens);
  }
  out += ')';
}

std::string group(const std::vector<std::string_view>& words, Hyphens hyphens) {
  std::string out;
  append_group(out, words, hyphens);
  return out;
}

template <class Bucketed>
const typename Bucketed::mapped_type* bucket_of(const Bucketed& index, char32_t c) {
  const auto found = index.find(c);
  return found == index.end() ? nullptr : &found->second;
}

// The longest word of a longest-first bucket list that begins `rest`.
std::string_view longest_prefix(const ByFirst& index, char32_t c, std::string_view rest) {
  if (const auto* bucket = bucket_of(index, c)) {
    for (auto word : *bucket) {
      if (rest.starts_with(word)) return word;
    }
  }
  return {};
}

// Splits the lower-cased query into at most kMaxSegments segments.
std::string segment(std::string_view query) {
  const std::string lowered = text::to_lower(query);
  std::string_view rest = lowered;
  std::string out;
  int count = 0;
  while (!rest.empty() && count < kMaxSegments) {
    std::size_t after_c = 0;
    const char32_t c = text::next_code_point(rest, after_c);
    if (!text::is_alphabetic(c) && !text::is_numeric(c)) {
      rest.remove_prefix(after_c);  // spaces and punctuation separate segments
      continue;
    }
    if (count++ > 0) out += " AND ";

    const Phrase* phrase = nullptr;
    for (const auto& row : phrases()) {
      if (rest.starts_with(row.phrase)) {
        phrase = &row;
        break;
      }
    }
    if (phrase) {
      append_group(out, phrase->names, Hyphens::spaced);
      rest.remove_prefix(phrase->phrase.size());
      continue;
    }

    // A synonym key wins unless a longer vocabulary word begins here; among
    // keys of equal length the later row wins. Most ASCII letters begin
    // neither, and need not build the tables to find that out.
    const bool known = keyword_table().may_begin_word(c);
    const std::string_view word = known ? longest_prefix(segmentation().vocabulary_by_first, c, rest) : "";
    const Synonym* synonym = nullptr;
    if (const auto* bucket = known ? bucket_of(segmentation().synonyms_by_first, c) : nullptr) {
      for (const Synonym* row : *bucket) {
        if (row->key.size() < word.size() || !rest.starts_with(row->key)) continue;
        if (!synonym || row->key.size() >= synonym->key.size()) synonym = row;
      }
    }
    if (synonym) {
      append_term(out, synonym->value, Hyphens::kept);
      rest.remove_prefix(synonym->key.size());
      continue;
    }
    if (!word.empty()) {
      append_term(out, word, Hyphens::kept);
      rest.remove_prefix(word.size());
      continue;
    }

    if (c < 0x80) {
      std::size_t end = 0;
      while (end < rest.size() && text::is_ascii_alnum(rest[end])) ++end;
      append_term(out, rest.substr(0, end), Hyphens::kept);
      rest.remove_prefix(end);
      continue;
    }

    const std::string_view term = longest_prefix(keyword_term_table().by_first, c, rest);
    if (!term.empty()) {
      append_group(out, text::split_white_space(*keyword_table().find(term)), Hyphens::kept);
      rest.remove_prefix(term.size());
      continue;
    }
    // A run of unknown letters stays whole, even where a known word starts
    // inside it.
    std::size_t end = after_c;
    while (end < rest.size()) {
      std::size_t next = end;
      const char32_t ch = text::next_code_point(rest, next);
      if (ch < 0x80 || !(text::is_alphabetic(ch) || text::is_numeric(ch))) break;
      end = next;
    }
    append_term(out, rest.substr(0, end), Hyphens::kept);
    rest.remove_prefix(end);
  }
  return out;
}

bool is_pinyin_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r'; }

}  // namespace

const std::unordered_map<std::string_view, std::string_view>& keyword_map() {
  static const std::unordered_map<std::string_view, std::string_view> map(keyword_entries().begin(),
                                                                          keyword_entries().end());
  return map;
}

const std::vector<std::string_view>& keyword_terms() { return keyword_term_table().longest_first; }

std::optional<std::string_view> lookup_pinyin(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char ch : text) {
    if (is_pinyin_space(ch)) continue;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch < 'a' || ch > 'z') return std::nullopt;
    key += ch;
  }
  if (key.empty()) return std::nullopt;
  for (const auto& row : pinyin_table()) {
    if (row.key == key) return row.word;
  }
  return std::nullopt;
}

std::optional<std::string_view> lookup_keyword_map(std::string_view text) {
  return keyword_table().find(text::to_lower(text::trim(text)));
}

std::optional<std::vector<std::string_view>> business_term_names(std::string_view text) {
  const auto term = text::trim(text);
  for (const auto& row : business_groups()) {
    if (std::find(row.words.begin(), row.words.end(), term) != row.words.end()) return row.names;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string_view>> preferred_icon_names(std::string_view text) {
  const std::string word = text::to_lower(text::trim(text));
  if (auto names = business_term_names(word)) return names;
  for (const auto& row : preferred_names()) {
    if (std::find(row.query_words.begin(), row.query_words.end(), word) != row.query_words.end()) {
      return row.names;
    }
  }
  return std::nullopt;
}

std::string expand_chinese_query(std::string_view original) {
  std::string query(original);
  // Pinyin values are Chinese words, never keys, so this settles at once.
  while (auto word = lookup_pinyin(query)) query = *word;
  const auto t = text::trim(query);

  for (const auto& row : phrases()) {
    if (t == row.phrase) return group(row.names, Hyphens::spaced);
  }
  if (auto names = business_term_names(t)) {
    if (auto words = lookup_keyword_map(t)) {
      for (auto word : text::split_white_space(*words)) names->push_back(word);
    }
    return group(*names, Hyphens::spaced);
  }
  if (auto words = lookup_keyword_map(query)) {
    if (auto names = preferred_icon_names(query)) {
      for (auto word : text::split_white_space(*words)) names->push_back(word);
      return group(*names, Hyphens::spaced);
    }
    return group(text::split_white_space(*words), Hyphens::kept);
  }
  return segment(query);
}

std::optional<std::string> normalize_chinese_query(std::string_view query) {
  const auto trimmed = text::trim(query);
  auto t = trimmed;
  for (;;) {
    if (t.ends_with('?')) {
      t.remove_suffix(1);
    } else if (t.ends_with("？") || t.ends_with("。")) {
      t.remove_suffix(3);
    } else {
      break;
    }
  }
  t = text::trim(t);
  for (auto prefix : filler_prefixes()) {
    if (t.starts_with(prefix)) {
      t = text::trim(t.substr(prefix.size()));
      break;
    }
  }
  for (auto suffix : filler_suffixes()) {
    if (t.ends_with(suffix)) {
      t = text::trim(t.substr(0, t.size() - suffix.size()));
      break;
    }
  }
  if (t != trimmed && text::code_point_count(t) > 1) return std::string(t);

  // The longest known word inside t; a later candidate wins a tie.
  std::string_view best;
  for (auto candidate : core_candidates()) {
    if (candidate.size() < best.size() || candidate.size() >= t.size()) continue;
    if (t.find(candidate) == std::string_view::npos) continue;
    best = candidate;
  }
  if (best.empty()) return std::nullopt;
  return std::string(best);
}

}  // namespace kemrit::chinese
