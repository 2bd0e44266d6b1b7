/*
 * Checks three helpers in the common library with table-driven cases. text::split keeps empty
 * pieces and text::split_non_empty drops them, and joining split pieces again must always give
 * back the input. The json_numbers converters accept only JSON integers that fit the target type,
 * and reject floats, strings, booleans and null. files::read_file and files::write_file report
 * failures as an error string holding the OS message and its error number, instead of throwing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/json.h"
#include "common/text.h"
#include "support/temp_dir.h"

namespace kemrit {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Text, SplitAndJoin) {
  struct Case {
    std::string_view text;
    std::string_view separator;
    Pieces pieces;
    Pieces non_empty;
  };
  // "" splits into one empty piece, not none, so join still gives back "".
  const Case cases[] = {
      {"a AND b", " AND ", {"a", "b"}, {"a", "b"}},
      {"a,,b,", ",", {"a", "", "b", ""}, {"a", "b"}},
      {"", ",", {""}, {}},
      {"abc", ",", {"abc"}, {"abc"}},
      {"\n\n", "\n", {"", "", ""}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::split(c.text, c.separator), c.pieces) << c.text;
    EXPECT_EQ(text::split_non_empty(c.text, c.separator), c.non_empty) << c.text;
    // The round trip holds for every case, including separators at either end.
    EXPECT_EQ(text::join(text::split(c.text, c.separator), c.separator), c.text) << c.text;
  }
  EXPECT_EQ(text::join({}, "-"), "");
  EXPECT_EQ(text::join({"a", "b", "c"}, "-"), "a-b-c");
}

TEST(JsonNumbers, IntegersThatFit) {
  using nlohmann::json;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    json value;
    std::optional<std::int64_t> as_int64;
    std::optional<std::uint64_t> as_uint64;
  };
  // 2^63 - 1 fits both types, 2^63 and above fit only uint64, and negatives fit only int64. 3.0
  // and 1e2 are rejected although their values are whole.
  const Case cases[] = {
      {json::parse("0"), 0, 0u},
      {json::parse("-5"), -5, std::nullopt},
      {json::parse("9223372036854775807"), kMax, static_cast<std::uint64_t>(kMax)},
      {json::parse("9223372036854775808"), std::nullopt, static_cast<std::uint64_t>(kMax) + 1},
      {json::parse("18446744073709551615"), std::nullopt, std::numeric_limits<std::uint64_t>::max()},
      {json(std::int64_t{7}), 7, 7u},  // built in code: signed
      {json::parse("3.0"), std::nullopt, std::nullopt},
      {json::parse("1e2"), std::nullopt, std::nullopt},
      {json("5"), std::nullopt, std::nullopt},
      {json(true), std::nullopt, std::nullopt},
      {json(nullptr), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_numbers::to_int64(c.value), c.as_int64) << c.value.dump();
    EXPECT_EQ(json_numbers::to_uint64(c.value), c.as_uint64) << c.value.dump();
  }
}

TEST(Files, ReadAndWriteWithoutExceptions) {
  testing::TempDir dir;
  const auto file = dir.path() / "a.txt";
  // The explicit length keeps the NUL byte, so the read must return all 7 bytes.
  ASSERT_TRUE(files::write_file(file, std::string("one\0two", 7)));
  EXPECT_EQ(files::read_file(file), std::string("one\0two", 7));
  ASSERT_TRUE(files::write_file(file, "x"));  // truncates
  EXPECT_EQ(files::read_file(file), "x");

  // Errors carry the OS message and its number: 2 for a missing path, 21 for a directory.
  EXPECT_EQ(files::read_file(dir.path() / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(files::read_file(dir.path()).error(), "Is a directory (os error 21)");
  EXPECT_EQ(files::write_file(dir.path(), "x").error(), "Is a directory (os error 21)");
  EXPECT_EQ(files::write_file(dir.path() / "missing" / "a.txt", "x").error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kemrit
