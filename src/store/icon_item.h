#pragma once
// One icon as the page and MCP clients receive it, and the reader that turns
// query rows into such records. Search, similar icons and the recent list all
// select the same eleven columns and read them here.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

// A generic JSON object (keys in ascending byte order): body, favorite,
// height, id, library, libraryName, license, licenseUrl, name, style, width.
using IconItem = nlohmann::json;

// The columns every icon query selects, in this order; `i` is icons, `l` is
// the icon's libraries row.
inline constexpr std::string_view kIconColumns =
    "i.id,i.library,i.name,i.body,i.width,i.height,i.favorite,l.name,l.license,l.url,i.style";

// The current row of `stmt` as an IconItem; a NULL or a wrong type in any
// column is an error.
Result<IconItem> icon_row_to_json(sqlite3_stmt* stmt);

// The icon's own columns of kIconColumns (without the three of `l`), in
// their order; the set's three come from the caller.
inline constexpr std::string_view kIconOwnColumns =
    "i.id,i.library,i.name,i.body,i.width,i.height,i.favorite,i.style";
struct SetColumns {
  std::string name;
  std::string license;
  std::string url;
};
// The current row of `stmt` (kIconOwnColumns) with its set's columns.
Result<IconItem> icon_row_with_set(sqlite3_stmt* stmt, const SetColumns& set);

// Prepares `sql`, binds `params` by position (their number must match the
// placeholders), steps every row and returns the items in row order as a JSON
// array.
Result<nlohmann::json> query_icon_rows(sqlite3* db, std::string_view sql,
                                       const std::vector<SqlValue>& params);

}  // namespace kemrit::store
