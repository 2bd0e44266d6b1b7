#pragma once
// Query expansion: turns a Chinese, pinyin or English query into an FTS5
// match expression over icons_fts, shortens a Chinese query that found
// nothing to its core term, and answers the small word-table questions of the
// search ordering. Pure functions of their argument and the built-in tables;
// none fails. Safe to call from many threads at once: the derived tables are
// built once, on first use, and never change.
//
// Returned string_views point into the built-in tables and stay valid for the
// whole run of the process.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kemrit::chinese {

// Segmentation stops after this many segments; the rest of the query is ignored.
inline constexpr int kMaxSegments = 12;

// The match expression of `query`; empty when the query yields none.
std::string expand_chinese_query(std::string_view query);

// The core term of a Chinese query (a part of its text), or none.
std::optional<std::string> normalize_chinese_query(std::string_view query);

// The Chinese word of a toneless pinyin key (blanks anywhere and upper case
// allowed: "Shou Ye" gives 首页).
std::optional<std::string_view> lookup_pinyin(std::string_view text);

// The words of the keyword map for `text` (trimmed and lower-cased first), as
// one text of space-separated words.
std::optional<std::string_view> lookup_keyword_map(std::string_view text);

// The icon names that the search ranks first for `text`, best first.
std::optional<std::vector<std::string_view>> preferred_icon_names(std::string_view text);

// The icon names of a business term (`text` trimmed, matched exactly).
std::optional<std::vector<std::string_view>> business_term_names(std::string_view text);

// The derived tables, for tests and benchmarks: the keyword map (key -> word
// text) and its keyword terms (keys of more than one character, all in
// U+3400..U+9FFF), longest first in UTF-8 bytes.
const std::unordered_map<std::string_view, std::string_view>& keyword_map();
const std::vector<std::string_view>& keyword_terms();

}  // namespace kemrit::chinese
