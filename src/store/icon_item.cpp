#include "store/icon_item.h"

namespace kemrit::store {

Result<IconItem> icon_row_to_json(sqlite3_stmt* stmt) {
  auto id = column_int(stmt, 0);
  if (!id) return fail(id.error());
  auto library = column_text(stmt, 1);
  if (!library) return fail(library.error());
  auto name = column_text(stmt, 2);
  if (!name) return fail(name.error());
  auto body = column_text(stmt, 3);
  if (!body) return fail(body.error());
  auto width = column_int(stmt, 4);
  if (!width) return fail(width.error());
  auto height = column_int(stmt, 5);
  if (!height) return fail(height.error());
  auto favorite = column_int(stmt, 6);
  if (!favorite) return fail(favorite.error());
  auto library_name = column_text(stmt, 7);
  if (!library_name) return fail(library_name.error());
  auto license = column_text(stmt, 8);
  if (!license) return fail(license.error());
  auto license_url = column_text(stmt, 9);
  if (!license_url) return fail(license_url.error());
  auto style = column_text(stmt, 10);
  if (!style) return fail(style.error());

  IconItem item = nlohmann::json::object();
  item["id"] = *id;
  item["library"] = std::move(*library);
  item["name"] = std::move(*name);
  item["body"] = std::move(*body);
  item["width"] = *width;
  item["height"] = *height;
  item["favorite"] = *favorite == 1;
  item["libraryName"] = std::move(*library_name);
  item["license"] = std::move(*license);
  item["licenseUrl"] = std::move(*license_url);
  item["style"] = std::move(*style);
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
