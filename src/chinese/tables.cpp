/*
 * Parses each embedded word file into a table of string_views that point into the embedded bytes,
 * so the views stay valid as long as the process. Each accessor builds its table in a
 * function-local static on first call, which C++ initializes exactly once even when threads race
 * on that first call; later calls return the same object. lines and columns cut a file into
 * non-empty lines and tab-separated halves, and split_words then cuts a column into words, keeping
 * file order throughout.
 */
#include "chinese/tables.h"

#include "common/embedded.h"
#include "common/text.h"

// Each declaration names the begin and end symbols that the build emits for one embedded file;
// KEMRIT_EMBEDDED turns such a pair into a string_view.
KEMRIT_DECLARE_EMBEDDED(filler_prefixes_txt)
KEMRIT_DECLARE_EMBEDDED(filler_suffixes_txt)
KEMRIT_DECLARE_EMBEDDED(phrases_tsv)
KEMRIT_DECLARE_EMBEDDED(business_tsv)
KEMRIT_DECLARE_EMBEDDED(pinyin_tsv)
KEMRIT_DECLARE_EMBEDDED(synonyms_tsv)
KEMRIT_DECLARE_EMBEDDED(preferred_tsv)
KEMRIT_DECLARE_EMBEDDED(concepts_tsv)
KEMRIT_DECLARE_EMBEDDED(keywords_tsv)

namespace kemrit::chinese {

namespace {

// Lines of an embedded file (LF ends; a trailing CR is dropped; empty lines skipped).
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  for (auto line : text::split(text, "\n")) {
    // Dropping the CR lets a file saved with CRLF endings parse the same as one with LF; a line
    // holding only a CR then counts as empty and is skipped.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// "left<TAB>right"; a line without a TAB has an empty right side.
std::pair<std::string_view, std::string_view> columns(std::string_view line) {
  const auto tab = line.find('\t');
  // Only the first TAB splits, so for "a\tb\tc" the right side is "b\tc".
  if (tab == std::string_view::npos) return {line, {}};
  return {line.substr(0, tab), line.substr(tab + 1)};
}

}  // namespace

Words split_words(std::string_view text, char separator) {
  // The separator char becomes a one-character view; empty pieces are dropped, so "a  b" gives two
  // words.
  return text::split_non_empty(text, std::string_view(&separator, 1));
}

const Words& filler_prefixes() {
  static const Words table = lines(KEMRIT_EMBEDDED(filler_prefixes_txt));
  return table;
}

const Words& filler_suffixes() {
  static const Words table = lines(KEMRIT_EMBEDDED(filler_suffixes_txt));
  return table;
}

const std::vector<Phrase>& phrases() {
  static const std::vector<Phrase> table = [] {
    std::vector<Phrase> rows;
    for (auto line : lines(KEMRIT_EMBEDDED(phrases_tsv))) {
      const auto [phrase, names] = columns(line);
      rows.push_back({phrase, split_words(names)});
    }
    return rows;
  }();
  return table;
}

const std::vector<BusinessGroup>& business_groups() {
  static const std::vector<BusinessGroup> table = [] {
    std::vector<BusinessGroup> rows;
    for (auto line : lines(KEMRIT_EMBEDDED(business_tsv))) {
      const auto [words, names] = columns(line);
      rows.push_back({split_words(words), split_words(names)});
    }
    return rows;
  }();
  return table;
}

const std::vector<PinyinRow>& pinyin_table() {
  static const std::vector<PinyinRow> table = [] {
    std::vector<PinyinRow> rows;
    for (auto line : lines(KEMRIT_EMBEDDED(pinyin_tsv))) {
      const auto [key, word] = columns(line);
      rows.push_back({key, word});
    }
    return rows;
  }();
  return table;
}

const std::vector<Synonym>& synonyms() {
  static const std::vector<Synonym> table = [] {
    std::vector<Synonym> rows;
    for (auto line : lines(KEMRIT_EMBEDDED(synonyms_tsv))) {
      const auto [key, value] = columns(line);
      rows.push_back({key, value});
    }
    return rows;
  }();
  return table;
}

const std::vector<PreferredRow>& preferred_names() {
  static const std::vector<PreferredRow> table = [] {
    std::vector<PreferredRow> rows;
    for (auto line : lines(KEMRIT_EMBEDDED(preferred_tsv))) {
      const auto [words, names] = columns(line);
      // Query words in this file are separated by '|' rather than blanks, so a single query word
      // may itself contain a blank.
      rows.push_back({split_words(words, '|'), split_words(names)});
    }
    return rows;
  }();
  return table;
}

const std::vector<ConceptGroup>& concept_groups() {
  static const std::vector<ConceptGroup> table = [] {
    std::vector<ConceptGroup> rows;
    for (auto line : lines(KEMRIT_EMBEDDED(concepts_tsv))) {
      const auto [english, chinese] = columns(line);
      rows.push_back({split_words(english), split_words(chinese)});
    }
    return rows;
  }();
  return table;
}

// Returned raw, without the line splitting the other tables get; its callers parse or index it
// themselves.
std::string_view keyword_map_text() { return KEMRIT_EMBEDDED(keywords_tsv); }

}  // namespace kemrit::chinese
