#include "store/icon_item.h"

namespace kemrit::store {

namespace {

using Text = std::string;
using Int = std::int64_t;

IconItem make_item(Int id, Text library, Text name, Text body, Int width, Int height, Int favorite,
                   Text library_name, Text license, Text license_url, Text style) {
  // Appended in the object's own (ascending) key order, so no key is looked for.
  nlohmann::json::object_t fields;
  const auto put = [&fields](const char* key, nlohmann::json value) {
    fields.emplace_hint(fields.end(), key, std::move(value));
  };
  put("body", std::move(body));
  put("favorite", favorite == 1);
  put("height", height);
  put("id", id);
  put("library", std::move(library));
  put("libraryName", std::move(library_name));
  put("license", std::move(license));
  put("licenseUrl", std::move(license_url));
  put("name", std::move(name));
  put("style", std::move(style));
  put("width", width);
  return IconItem(std::move(fields));
}

}  // namespace

Result<IconItem> icon_row_to_json(sqlite3_stmt* stmt) {
  auto row = read_columns<Int, Text, Text, Text, Int, Int, Int, Text, Text, Text, Text>(stmt);
  if (!row) return fail(row.error());
  auto& [id, library, name, body, width, height, favorite, library_name, license, license_url,
         style] = *row;
  return make_item(id, std::move(library), std::move(name), std::move(body), width, height, favorite,
                   std::move(library_name), std::move(license), std::move(license_url), std::move(style));
}

Result<IconItem> icon_row_with_set(sqlite3_stmt* stmt, const SetColumns& set) {
  auto row = read_columns<Int, Text, Text, Text, Int, Int, Int, Text>(stmt);
  if (!row) return fail(row.error());
  auto& [id, library, name, body, width, height, favorite, style] = *row;
  return make_item(id, std::move(library), std::move(name), std::move(body), width, height, favorite, set.name,
                   set.license, set.url, std::move(style));
}

Result<nlohmann::json> query_icon_rows(sqlite3* db, std::string_view sql,
                                       const std::vector<SqlValue>& params) {
  auto items = read_rows<nlohmann::json>(db, sql, params, icon_row_to_json);
  if (!items) return fail(items.error());
  return nlohmann::json(std::move(*items));
}

}  // namespace kemrit::store
