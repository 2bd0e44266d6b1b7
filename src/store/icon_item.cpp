/*
 * Turns the current row of a prepared icon query into an IconItem. icon_row_to_json reads all
 * eleven columns; icon_row_with_set reads the icon's eight own columns and takes the set's name,
 * license and URL from the caller, for queries that already know the set. query_icon_rows runs a
 * whole query through the first reader.
 */
#include "store/icon_item.h"

namespace kemrit::store {

namespace {

using Text = std::string;
using Int = std::int64_t;

// Only the stored value 1 marks a favourite.
IconItem make_item(Int id, Text library, Text name, Text body, Int width, Int height, Int favorite, Text library_name,
                   Text license, Text license_url, Text style) {
  return IconItem{id,
                  std::move(library),
                  std::move(name),
                  std::move(body),
                  width,
                  height,
                  favorite == 1,
                  std::move(library_name),
                  std::move(license),
                  std::move(license_url),
                  std::move(style)};
}

}  // namespace

Result<IconItem> icon_row_to_json(sqlite3_stmt* stmt) {
  auto row = read_columns<Int, Text, Text, Text, Int, Int, Int, Text, Text, Text, Text>(stmt);
  if (!row) return fail(row.error());
  // The bound names follow the column order of kIconColumns; reordering either side would put a
  // value into the wrong field without any error wherever the types still match.
  auto& [id, library, name, body, width, height, favorite, library_name, license, license_url, style] = *row;
  return make_item(id, std::move(library), std::move(name), std::move(body), width, height, favorite,
                   std::move(library_name), std::move(license), std::move(license_url), std::move(style));
}

Result<IconItem> icon_row_with_set(sqlite3_stmt* stmt, const SetColumns& set) {
  auto row = read_columns<Int, Text, Text, Text, Int, Int, Int, Text>(stmt);
  if (!row) return fail(row.error());
  // Here style is the eighth column, as in kIconOwnColumns, not the eleventh.
  auto& [id, library, name, body, width, height, favorite, style] = *row;
  return make_item(id, std::move(library), std::move(name), std::move(body), width, height, favorite, set.name,
                   set.license, set.url, std::move(style));
}

Result<std::vector<IconItem>> query_icon_rows(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& params) {
  return read_rows<IconItem>(db, sql, params, icon_row_to_json);
}

}  // namespace kemrit::store
