#pragma once
// The search: a Chinese, pinyin or English query, an optional icon-set filter,
// the favourites flag, a style filter and a page request in; one page of icons
// and the number of all matches out. The page's search command and the MCP
// server both come through run_search.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "store/icon_item.h"

namespace kemrit::store {

inline constexpr std::uint32_t kMaxPageSize = 600;

struct SearchRequest {
  std::string query;                   // Chinese, pinyin or English
  std::optional<std::string> library;  // one set's prefix; none searches every set not removed
  bool favorites = false;              // favourites only
  std::uint32_t page = 0;              // zero-based
  std::string style = "all";           // "all", "line" or "fill"
  std::uint32_t page_size = 0;         // 1..600

  bool operator==(const SearchRequest&) const = default;
};

// The page and MCP clients receive it as a key-ordered object
// (store/records_json.h).
struct SearchResult {
  std::vector<IconItem> items;  // the requested page
  std::int64_t total = 0;       // matches before paging
  // The query as given, or the shorter Chinese core term that found the
  // matches; none when the query yields nothing to search for.
  std::optional<std::string> matched_query;
  double elapsed_ms = 0;  // from just after the page-size check to the answer
};

// Errors: "Invalid page size" (page_size 0 or above 600), "Invalid icon style"
// (style not "all", "line" or "fill"), or the database's message.
Result<SearchResult> run_search(const std::string& path, const SearchRequest& request);

// The blocking job of the search command: run_search, unchanged.
Result<SearchResult> search_job(const std::string& path, const SearchRequest& request);

// Which way run_search answers: the one pass with the statements as its
// fallback, or (for tests that compare the two) only one of them
// (store/search_parts.h).
enum class SearchWay { any, one_pass_only, statements_only };
Result<SearchResult> run_search_by(SearchWay way, const std::string& path, const SearchRequest& request);

}  // namespace kemrit::store
