#include "store/icon_item.h"

namespace kemrit::store {

Result<IconItem> icon_row_to_json(sqlite3_stmt* stmt) {
  using Text = std::string;
  using Int = std::int64_t;
  auto row = read_columns<Int, Text, Text, Text, Int, Int, Int, Text, Text, Text, Text>(stmt);
  if (!row) return fail(row.error());
  auto& [id, library, name, body, width, height, favorite, library_name, license, license_url,
         style] = *row;
  IconItem item = nlohmann::json::object();
  item["id"] = id;
  item["library"] = std::move(library);
  item["name"] = std::move(name);
  item["body"] = std::move(body);
  item["width"] = width;
  item["height"] = height;
  item["favorite"] = favorite == 1;
  item["libraryName"] = std::move(library_name);
  item["license"] = std::move(license);
  item["licenseUrl"] = std::move(license_url);
  item["style"] = std::move(style);
  return item;
}

Result<nlohmann::json> query_icon_rows(sqlite3* db, std::string_view sql,
                                       const std::vector<SqlValue>& params) {
  auto items = read_rows<nlohmann::json>(db, sql, params, icon_row_to_json);
  if (!items) return fail(items.error());
  return nlohmann::json(std::move(*items));
}

}  // namespace kemrit::store
