#pragma once
// A page of icons read by id, for both ways of the search
// (store/search_parts.h): the ranking picks the ids, then only the page's
// rows are read whole.
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/icon_item.h"
#include "store/search_connections.h"
#include "store/sqlite.h"

namespace kemrit::store {

// The eleven icon columns of `ids`, in that order, as IconItem. With `sets`
// (kept for the same snapshot) each set's columns are read once, instead of a
// join per icon.
Result<std::vector<IconItem>> read_icons_by_id(sqlite3* db, const std::vector<std::int64_t>& ids,
                                               SetColumnsCache* sets = nullptr);
// The same for the ids a statement selects, in its order.
Result<std::vector<IconItem>> read_listed_icons(sqlite3* db, std::string_view ids_sql,
                                                const std::vector<SqlValue>& params, SetColumnsCache* sets = nullptr);

}  // namespace kemrit::store
