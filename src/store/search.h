#pragma once
// The search: a Chinese, pinyin or English query, an optional icon-set filter,
// the favourites flag, a style filter and a page request in; one page of icons
// and the number of all matches out. The page's search command and the MCP
// server both come through run_search.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

inline constexpr std::uint32_t kMaxPageSize = 600;

// A generic JSON object (keys in ascending byte order): "elapsedMs" (float
// milliseconds), "items" (array of IconItem), "matchedQuery" (the query as
// given, or the shorter Chinese core term that found the matches; absent when
// the query yields nothing to search for), "total" (matches before paging).
using SearchResult = nlohmann::json;

// Errors: "Invalid page size" (page_size 0 or above 600), "Invalid icon style"
// (style not "all", "line" or "fill"), or the database's message. `library`
// absent searches every set that is not removed; `page` is zero-based.
Result<SearchResult> run_search(const std::string& path, std::string_view query,
                                const std::optional<std::string>& library, bool favorites,
                                std::uint32_t page, std::string_view style,
                                std::uint32_t page_size);

// The blocking job of the search command: run_search, unchanged.
Result<SearchResult> search_job(const std::string& path, std::string_view query,
                                const std::optional<std::string>& library, bool favorites,
                                std::uint32_t page, std::string_view style,
                                std::uint32_t page_size);

// For a query that found nothing: a match expression of up to 16 terms of the
// full-text vocabulary close to each word of the query, or none.
Result<std::optional<std::string>> fuzzy_vocab_query(sqlite3* db, std::string_view query);

}  // namespace kemrit::store
