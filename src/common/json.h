#pragma once
// The integer check every JSON reader of the program shares: a JSON number
// written without fraction or exponent (3.0 is not one) that fits the type.
// The parser keeps non-negative integers unsigned and negative ones signed;
// values built in code may be either.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace kemrit::json_numbers {

// A signed 64-bit integer, or none (not an integer, or out of range).
std::optional<std::int64_t> to_int64(const nlohmann::json& value);
// A non-negative integer up to 2^64 - 1, or none.
std::optional<std::uint64_t> to_uint64(const nlohmann::json& value);

}  // namespace kemrit::json_numbers
