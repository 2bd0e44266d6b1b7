// The keyword map's build-time lookup table: it answers as the keyword file
// reads, and the one embedded in the program is the one the word files give.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "chinese/tables.h"
#include "chinese/word_index.h"
#include "common/embedded.h"

KEMRIT_DECLARE_EMBEDDED(word_index_bin)

namespace kemrit::chinese {
namespace {

std::string data_file(const char* name) {
  std::ifstream in(std::string(KEMRIT_SOURCE_DIR) + "/data/words/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WordIndex, FindsEachKeyAsTheFileReads) {
  const std::string keywords =
      "home\thouse home-2\n"
      "no tab here\n"
      "user\tperson\r\n"
      "home\thouse-line\n"
      "\n"
      "hr邀约\tmail-open\n"
      "last\tend";
  const auto index = build_word_index(keywords, "", "");
  const WordIndex view(keywords, index.data(), index.size() * 4);
  struct Case {
    std::string_view key;
    std::optional<std::string_view> words;
  };
  const Case cases[] = {
      {"home", "house-line"},  // a later line replaces the value
      {"user", "person"},      // without the CR of a CRLF ending
      {"hr邀约", "mail-open"},
      {"last", "end"},  // no line feed after the last line
      {"no tab here", std::nullopt},
      {"hom", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(view.find(c.key), c.words) << c.key;
  // Entries in the order their keys first appear.
  ASSERT_EQ(view.size(), 4u);
  EXPECT_EQ(view.entry(0), WordIndex::Entry("home", "house-line"));
  EXPECT_EQ(view.entry(1).first, "user");
  EXPECT_EQ(view.entry(3).first, "last");
}

TEST(WordIndex, KnowsTheAsciiLettersThatBeginAConceptWordOrSynonymKey) {
  const std::string concepts = "user person\t我 VIP 用户\nstar\tfavorite 收藏\n";
  const std::string synonyms = "客户\t用户\nqq号\tQQ\n";
  const auto index = build_word_index("", concepts, synonyms);
  const WordIndex view("", index.data(), index.size() * 4);
  for (char32_t ch = 0; ch < 0x80; ++ch) {
    // English words (first column of the concepts, second of the synonyms)
    // are never segmentation words.
    const bool expected = ch == 'V' || ch == 'f' || ch == 'q';
    EXPECT_EQ(view.may_begin_word(ch), expected) << static_cast<char>(ch);
  }
  EXPECT_TRUE(view.may_begin_word(U'我'));
}

TEST(WordIndex, EmbeddedTableIsTheOneTheWordFilesGive) {
  const auto index = build_word_index(data_file("keywords.tsv"), data_file("concepts.tsv"), data_file("synonyms.tsv"));
  const std::string_view embedded = KEMRIT_EMBEDDED(word_index_bin);
  ASSERT_EQ(embedded.size(), index.size() * 4);
  EXPECT_EQ(std::memcmp(embedded.data(), index.data(), embedded.size()), 0);
  EXPECT_EQ(data_file("keywords.tsv"), keyword_map_text());

  // The first letters agree with the tables the segmentation builds.
  const WordIndex view(keyword_map_text(), embedded.data(), embedded.size());
  bool begins[0x80] = {};
  const auto add = [&](std::string_view word) {
    if (!word.empty() && static_cast<unsigned char>(word[0]) < 0x80) begins[static_cast<unsigned char>(word[0])] = true;
  };
  for (const auto& group : concept_groups()) {
    for (auto word : group.chinese) add(word);
  }
  for (const auto& row : synonyms()) add(row.key);
  for (char32_t ch = 0; ch < 0x80; ++ch) EXPECT_EQ(view.may_begin_word(ch), begins[ch]) << static_cast<int>(ch);
}

}  // namespace
}  // namespace kemrit::chinese
