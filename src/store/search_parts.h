#pragma once
// The two ways run_search answers a search (store-internal), with the same
// result: by the statements of the search as the file's schema alone allows
// (search_statements.cpp), or by one pass over the matches through the
// search's own indexes (search_pass.cpp), which run_search tries first and
// leaves for the statements whenever it cannot be used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/icon_item.h"
#include "store/search_connections.h"
#include "store/sqlite.h"

namespace kemrit::store {

// The request of one search after the checks, and what follows from it.
struct PreparedSearch {
  std::string_view query;                               // as given
  std::string_view trimmed;                             // without white space at the ends
  std::string lq;                                       // trimmed and lower-cased
  std::string like;                                     // LIKE pattern finding lq anywhere, \ % _ taken literally
  std::string exact;                                    // lq's words joined with "-"
  std::string expression;                               // the query's match expression (empty for a blank query)
  bool aliases = false;                                 // schema version 8 or later: alias labels take part
  std::optional<std::string> style;                     // "line" or "fill"; none for "all"
  const std::optional<std::string>* library = nullptr;  // points at the SearchRequest's
  bool favorites = false;
  std::uint32_t page = 0;
  std::uint32_t page_size = 0;

  std::int64_t offset() const { return static_cast<std::int64_t>(std::uint64_t{page} * page_size); }
};

// What a search found: one page of IconItem, the number of all matches and the
// query text that produced them.
struct SearchOutcome {
  std::vector<IconItem> items;
  std::int64_t total = 0;
  std::string matched;
};

// Every search leaves out the icons of removed sets.
inline constexpr std::string_view kNotRemoved = "i.library NOT IN (SELECT prefix FROM removed_libraries)";

// The search by its statements: count, retries, ordering and page.
Result<SearchOutcome> search_by_statements(sqlite3* db, const PreparedSearch& request);

// The search in one pass over the matches; an error means "use the
// statements" (the indexes are missing, a value has a type the pass does not
// rank, any statement failed).
Result<SearchOutcome> search_in_one_pass(SearchConnection& connection, const PreparedSearch& request);

}  // namespace kemrit::store
