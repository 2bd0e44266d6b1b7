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
  auto stmt = prepare(db, sql);
  if (!stmt) return fail(stmt.error());
  if (auto ok = bind_all(stmt->get(), params); !ok) return fail(ok.error());
  nlohmann::json items = nlohmann::json::array();
  for (;;) {
    auto row = step(stmt->get());
    if (!row) return fail(row.error());
    if (!*row) return items;
    auto item = icon_row_to_json(stmt->get());
    if (!item) return fail(item.error());
    items.push_back(std::move(*item));
  }
}

}  // namespace kemrit::store
