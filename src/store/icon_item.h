#pragma once
// One icon as the page and MCP clients receive it, and the reader that turns
// query rows into such records. Search, similar icons and the recent list all
// select the same eleven columns and read them here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

// The page and MCP clients receive it as a key-ordered object
// (store/records_json.h).
struct IconItem {
  std::int64_t id = 0;
  std::string library;  // the set's prefix
  std::string name;
  std::string body;  // the SVG's inner markup
  std::int64_t width = 0;
  std::int64_t height = 0;
  bool favorite = false;
  std::string library_name;
  std::string license;
  std::string license_url;
  std::string style;  // "line", "fill" or "other"
};

// The columns every icon query selects, in this order; `i` is icons, `l` is
// the icon's libraries row.
inline constexpr std::string_view kIconColumns =
    "i.id,i.library,i.name,i.body,i.width,i.height,i.favorite,l.name,l.license,l.url,i.style";

// The current row of `stmt` as an IconItem; a NULL or a wrong type in any
// column is an error.
Result<IconItem> icon_row_to_json(sqlite3_stmt* stmt);

// The icon's own columns of kIconColumns (without the three of `l`), in
// their order; the set's three come from the caller.
inline constexpr std::string_view kIconOwnColumns = "i.id,i.library,i.name,i.body,i.width,i.height,i.favorite,i.style";
struct SetColumns {
  std::string name;
  std::string license;
  std::string url;
};
// The current row of `stmt` (kIconOwnColumns) with its set's columns.
Result<IconItem> icon_row_with_set(sqlite3_stmt* stmt, const SetColumns& set);

// Prepares `sql`, binds `params` by position (their number must match the
// placeholders), steps every row and returns the items in row order.
Result<std::vector<IconItem>> query_icon_rows(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params);

}  // namespace kemrit::store
