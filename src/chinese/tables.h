#pragma once
// The built-in word tables of the search, parsed once from the embedded files
// under data/words/ and never changed. Table order decides every first match,
// so every table keeps the order of its file.
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kemrit::chinese {

using Words = std::vector<std::string_view>;

struct Phrase {
  std::string_view phrase;
  Words names;
};

struct BusinessGroup {
  Words words;
  Words names;
};

struct PinyinRow {
  std::string_view key;
  std::string_view word;
};

struct Synonym {
  std::string_view key;
  std::string_view value;
};

struct PreferredRow {
  Words query_words;
  Words names;
};

struct ConceptGroup {
  Words english;
  Words chinese;
};

const Words& filler_prefixes();
const Words& filler_suffixes();
const std::vector<Phrase>& phrases();
const std::vector<BusinessGroup>& business_groups();
const std::vector<PinyinRow>& pinyin_table();
const std::vector<Synonym>& synonyms();
const std::vector<PreferredRow>& preferred_names();
const std::vector<ConceptGroup>& concept_groups();

// The keyword map file as embedded (lines "key<TAB>words").
std::string_view keyword_map_text();

// Splits at single blanks (empty pieces dropped).
Words split_words(std::string_view text, char separator = ' ');

}  // namespace kemrit::chinese
