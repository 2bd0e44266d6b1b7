/*
 * Unicode helpers over UTF-8 text, built on ICU's decoding macros and property queries. Most
 * functions walk a string with next_code_point, which advances a byte position and maps an
 * ill-formed sequence to U+FFFD, so a loop over it moves forward on bad bytes instead of stopping.
 * to_lower and to_valid_utf8 build new strings; trim, split, split_non_empty and split_white_space
 * answer views into their argument, which must outlive them.
 */
#include "common/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kemrit::text {

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = static_cast<int32_t>(pos);
  UChar32 c;
  // U8_NEXT reads no further than the string's end and sets c negative for an ill-formed sequence.
  U8_NEXT(bytes, i, static_cast<int32_t>(s.size()), c);
  pos = static_cast<std::size_t>(i);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }

bool is_numeric(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return true;
    default: return false;
  }
}

bool is_cjk(char32_t c) { return c >= 0x3400 && c <= 0x9FFF; }

bool has_cjk(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (is_cjk(next_code_point(s, pos))) return true;
  }
  return false;
}

bool is_word_char(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_isUAlphabetic(code) || u_hasBinaryProperty(code, UCHAR_JOIN_CONTROL)) return true;
  switch (u_charType(code)) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION: return true;
    default: return false;
  }
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    // `next` is committed to `begin` only when the character just read is white space.
    if (!is_white_space(next_code_point(s, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < s.size()) {
    char32_t c = next_code_point(s, pos);
    if (!is_white_space(c)) end = pos;
  }
  return s.substr(begin, end - begin);
}

std::string to_lower(std::string_view s) {
  bool ascii = true;
  for (char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  }
  // ASCII-only input takes the byte loop; its only case mapping is A-Z, which full lower-casing
  // would give too.
  if (ascii) {
    std::string out(s);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  // UTF-8 -> UTF-16 -> lower (root locale, full mapping) -> UTF-8.
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  // This first call only measures the UTF-16 length and reports buffer overflow, hence the status
  // reset; ill-formed bytes become U+FFFD.
  u_strFromUTF8WithSub(nullptr, 0, &len16, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
  status = U_ZERO_ERROR;
  std::vector<UChar> src(static_cast<std::size_t>(len16) + 1);
  u_strFromUTF8WithSub(src.data(), len16 + 1, &len16, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr,
                       &status);
  // A first guess at the lower-case size; when it is too small, ICU answers the needed length and
  // the call is repeated with that much room.
  std::vector<UChar> lower(static_cast<std::size_t>(len16) * 3 + 4);
  status = U_ZERO_ERROR;
  int32_t len_lower = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), src.data(), len16, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lower.resize(static_cast<std::size_t>(len_lower) + 1);
    status = U_ZERO_ERROR;
    len_lower = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), src.data(), len16, "", &status);
  }
  int32_t len8 = 0;
  status = U_ZERO_ERROR;
  // Measures the UTF-8 size, then converts into a string of exactly that many bytes.
  u_strToUTF8(nullptr, 0, &len8, lower.data(), len_lower, &status);
  std::string out(static_cast<std::size_t>(len8), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), len8, &len8, lower.data(), len_lower, &status);
  return out;
}

bool is_valid_utf8(std::string_view s) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    // ASCII eight bytes at a time: whole SVG files are mostly ASCII.
    std::uint64_t word;
    // A group whose bytes all have the top bit clear is ASCII; memcpy reads the eight bytes
    // without an alignment requirement. Short tails and any group holding a non-ASCII byte fall
    // through to decoding one code point.
    if (n - i >= 8 && (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080ull) == 0)) {
      i += 8;
      continue;
    }
    UChar32 c;
    U8_NEXT(bytes, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 16);
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const char32_t c = next_code_point(s, pos);
    // `piece` is the bytes the decoder consumed: one character or one ill-formed part.
    const std::string_view piece = s.substr(at, pos - at);
    // The decoder answers U+FFFD for an ill-formed piece, and for the character itself.
    if (c == U'\uFFFD' && piece != "\xEF\xBF\xBD") out += "\xEF\xBF\xBD";
    else out.append(piece);
  }
  return out;
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // `start` is npos between words and the first byte of the current word inside one; "a  b" yields
  // "a" and "b", with no empty piece for the double space.
  std::size_t start = std::string_view::npos;
  while (pos < s.size()) {
    const std::size_t at = pos;
    if (is_white_space(next_code_point(s, pos))) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

std::size_t code_point_count(std::string_view s) {
  std::size_t count = 0;
  for (unsigned char ch : s) {
    // Counts every byte that is not a continuation byte (10xxxxxx): "é" is C3 A9 and counts once.
    if ((ch & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string encode(char32_t c) {
  char buf[4];
  int32_t len = 0;
  UBool error = false;
  // Writes at most four bytes; surrogates and values above 0x10FFFF set `error`.
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, static_cast<UChar32>(c), error);
  if (error) return "\xEF\xBF\xBD";  // U+FFFD for a value that is no code point
  return std::string(buf, static_cast<std::size_t>(len));
}

std::vector<std::string_view> split(std::string_view s, std::string_view separator) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = s.find(separator);
    // When no separator remains, `at` is npos and substr takes the rest as the last piece.
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + separator.size());
  }
}

std::vector<std::string_view> split_non_empty(std::string_view s, std::string_view separator) {
  auto pieces = split(s, separator);
  std::erase_if(pieces, [](std::string_view piece) { return piece.empty(); });
  return pieces;
}

std::string join(const std::vector<std::string_view>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace kemrit::text
