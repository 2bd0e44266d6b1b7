/*
 * Checks json_numbers::to_int64 and to_uint64 against one table, where std::nullopt marks a value
 * that must be refused. A parsed integer converts only into a type whose range holds it: 2^63
 * (9223372036854775808) fits uint64 but not int64, and -5 fits only int64. Floats, even whole ones
 * like 3.0 or 1e2, and strings, booleans and null give nothing for both.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace kemrit {
namespace {

TEST(JsonNumbers, IntegersThatFit) {
  using nlohmann::json;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    json value;
    std::optional<std::int64_t> as_int64;
    std::optional<std::uint64_t> as_uint64;
  };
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
    // The value's dump labels a failing row, because a Case carries no name of its own.
    EXPECT_EQ(json_numbers::to_int64(c.value), c.as_int64) << c.value.dump();
    EXPECT_EQ(json_numbers::to_uint64(c.value), c.as_uint64) << c.value.dump();
  }
}

}  // namespace
}  // namespace kemrit
