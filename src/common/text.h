#pragma once
// Unicode text helpers over UTF-8 strings (ICU underneath): white space,
// letter and digit classes and full lower-casing, as Unicode defines them;
// and the two ASCII classes that names, ids and references are checked by.
#include <string>
#include <string_view>
#include <vector>

namespace kemrit::text {

// Decodes the code point at `pos` and advances `pos` past it. A malformed
// sequence yields U+FFFD and advances by at least one byte.
char32_t next_code_point(std::string_view s, std::size_t& pos);

bool is_white_space(char32_t c);   // Unicode White_Space
bool is_alphabetic(char32_t c);    // Unicode Alphabetic
bool is_numeric(char32_t c);       // general category Nd, Nl or No
bool is_cjk(char32_t c);           // U+3400..U+9FFF
bool has_cjk(std::string_view s);  // holds a character of is_cjk
// A word character of Unicode regular expressions (\w): Alphabetic, a mark,
// a decimal digit, a connector punctuation or a join control.
bool is_word_char(char32_t c);

// 0-9, a-f, A-F; and 0-9, a-z, A-Z: ASCII only, whatever other scripts hold.
constexpr bool is_hex_digit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_alnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `s` without Unicode white space at either end.
std::string_view trim(std::string_view s);
// Full Unicode lower-casing (a result may be longer than its input; Greek
// final sigma is handled).
std::string to_lower(std::string_view s);
// True when `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);
// `s` with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);
// The words of `s` separated by Unicode white space (empty pieces dropped).
std::vector<std::string_view> split_white_space(std::string_view s);
// The pieces of `s` between the occurrences of `separator`, empty ones
// included ("a,,b" gives "a", "", "b"; "" gives one empty piece).
std::vector<std::string_view> split(std::string_view s, std::string_view separator);
// The same without the empty pieces.
std::vector<std::string_view> split_non_empty(std::string_view s, std::string_view separator);
// `parts` with `separator` between them.
std::string join(const std::vector<std::string_view>& parts, std::string_view separator);
// Number of code points of a well-formed UTF-8 text.
std::size_t code_point_count(std::string_view s);
// UTF-8 encoding of one code point.
std::string encode(char32_t c);

}  // namespace kemrit::text
