// Text helpers added for reading web pages: lossy UTF-8 and the Unicode word
// class of regular expressions.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kemrit::text {
namespace {

TEST(Text, ToValidUtf8ReplacesEachIllFormedPiece) {
  using namespace std::string_literals;
  const std::string fffd = "\xEF\xBF\xBD";
  struct Row {
    std::string in;
    std::string out;
  };
  // clang-format off
  const Row rows[] = {
      {"plain é 中", "plain é 中"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xC3(", fffd + "("},
      {"\xF0\x9F\x98", fffd},               // a four-byte sequence cut after three: one replacement
      {"\xE2\x82\xE2\x82\xAC", fffd + "€"},  // two bytes of a three-byte sequence, then a whole one
      {"\xED\xA0\x80", fffd + fffd + fffd},  // a surrogate is never well-formed
      {fffd + "\xFF", fffd + fffd},         // U+FFFD itself is kept
      {"\x00x"s, "\x00x"s},
  };
  // clang-format on
  for (const Row& row : rows) EXPECT_EQ(to_valid_utf8(row.in), row.out) << row.in;
}

TEST(Text, WordCharacters) {
  for (char32_t c : {U'a', U'Z', U'0', U'_', U'é', U'中', U'\u0301', U'\u0663', U'\u200D', U'\u24B6'}) {
    EXPECT_TRUE(is_word_char(c)) << static_cast<std::uint32_t>(c);
  }
  for (char32_t c : {U'-', U' ', U'>', U'\u3000', U'\u00B2', U'.', U'\uFFFD'}) {
    EXPECT_FALSE(is_word_char(c)) << static_cast<std::uint32_t>(c);
  }
}

TEST(Text, AsciiClassesTakeNothingBeyondAscii) {
  struct Row {
    char32_t c;
    bool hex;
    bool alnum;
  };
  const Row rows[] = {
      {U'0', true, true},   {U'9', true, true},   {U'a', true, true},        {U'f', true, true},
      {U'F', true, true},   {U'g', false, true},  {U'z', false, true},       {U'Z', false, true},
      {U'/', false, false}, {U':', false, false}, {U'@', false, false},      {U'`', false, false},
      {U'-', false, false}, {U'é', false, false}, {U'\u0663', false, false}, {U'\uFF41', false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_hex_digit(row.c), row.hex) << static_cast<std::uint32_t>(row.c);
    EXPECT_EQ(is_ascii_alnum(row.c), row.alnum) << static_cast<std::uint32_t>(row.c);
  }
  // The bytes of a UTF-8 sequence, read one char at a time.
  for (char byte : std::string("é中")) EXPECT_FALSE(is_hex_digit(byte) || is_ascii_alnum(byte));
}

TEST(Text, HasCjkLooksForAnyCharacterOfTheRange) {
  struct Row {
    std::string_view text;
    bool cjk;
  };
  // A sequence cut short (the first two bytes of 中) is no character of the
  // range.
  // clang-format off
  const Row rows[] = {
      {"", false},       {"home", false},   {"登录", true},     {"a 中 b", true},
      {"\u33FF", false}, {"\u3400", true},  {"\u9FFF", true},  {"\uA000", false},
      {"\xE4\xB8", false},
  };
  // clang-format on
  for (const Row& row : rows) EXPECT_EQ(has_cjk(row.text), row.cjk) << row.text;
}

using Pieces = std::vector<std::string_view>;

TEST(Text, SplitAndJoin) {
  struct Case {
    std::string_view text;
    std::string_view separator;
    Pieces pieces;
    Pieces non_empty;
  };
  const Case cases[] = {
      {"a AND b", " AND ", {"a", "b"}, {"a", "b"}},
      {"a,,b,", ",", {"a", "", "b", ""}, {"a", "b"}},
      {"", ",", {""}, {}},
      {"abc", ",", {"abc"}, {"abc"}},
      {"\n\n", "\n", {"", "", ""}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split(c.text, c.separator), c.pieces) << c.text;
    EXPECT_EQ(split_non_empty(c.text, c.separator), c.non_empty) << c.text;
    EXPECT_EQ(join(split(c.text, c.separator), c.separator), c.text) << c.text;
  }
  EXPECT_EQ(join({}, "-"), "");
  EXPECT_EQ(join({"a", "b", "c"}, "-"), "a-b-c");
}

}  // namespace
}  // namespace kemrit::text
