/*
 * Converts store records into nlohmann::json objects, with one to_json per record type. The icon
 * item and search result writers are templates that take lvalue or rvalue input. Given an rvalue,
 * each string member is moved into the JSON instead of copied, and icon_items_array passes that
 * choice on to every element of a list. Every object is built as an object_t map, so its keys end
 * up sorted whatever order they are listed in.
 */
#include "store/records_json.h"

#include <type_traits>

namespace kemrit::store {

using nlohmann::json;

namespace {

// An icon item's object. The texts of an item given up by the caller (an
// rvalue) are moved, those of any other copied: a search page holds up to 600
// items, whose bodies need not be copied once more on the way out.
template <class Item>
json icon_item_object(Item&& item) {
  // Appended in the object's own (ascending) key order, so no key is looked for.
  json::object_t fields;
  // emplace_hint at the end is constant time only while each key sorts after the previous one,
  // which the order below keeps. A key out of order would still land correctly, only more slowly.
  const auto put = [&fields](const char* key, json value) { fields.emplace_hint(fields.end(), key, std::move(value)); };
  // Each std::forward names a different member, so moving one never empties a field that is read
  // later. The numeric fields are read plainly, since copying them costs nothing.
  put("body", std::forward<Item>(item).body);
  put("favorite", item.favorite);
  put("height", item.height);
  put("id", item.id);
  put("library", std::forward<Item>(item).library);
  put("libraryName", std::forward<Item>(item).library_name);
  put("license", std::forward<Item>(item).license);
  put("licenseUrl", std::forward<Item>(item).license_url);
  put("name", std::forward<Item>(item).name);
  put("style", std::forward<Item>(item).style);
  put("width", item.width);
  return json(std::move(fields));
}

template <class Items>
json icon_items_array(Items&& items) {
  using Item = std::conditional_t<std::is_lvalue_reference_v<Items>, const IconItem&, IconItem&&>;
  json::array_t array;
  // Reserving the full count keeps push_back from reallocating while the array grows.
  array.reserve(items.size());
  for (auto& item : items) array.push_back(icon_item_object(static_cast<Item>(item)));
  return json(std::move(array));
}

template <class SearchResultRef>
json search_result_object(SearchResultRef&& result) {
  json::object_t fields;
  fields.emplace("elapsedMs", result.elapsed_ms);
  // items and matched_query are separate members of the same forwarded result, so moving the items
  // leaves matched_query intact for the next line.
  fields.emplace("items", icon_items_array(std::forward<SearchResultRef>(result).items));
  if (result.matched_query) fields.emplace("matchedQuery", *std::forward<SearchResultRef>(result).matched_query);
  fields.emplace("total", result.total);
  return json(std::move(fields));
}

}  // namespace

void to_json(json& out, const IconItem& item) { out = icon_item_object(item); }

json icon_items_to_json(std::vector<IconItem>&& items) { return icon_items_array(std::move(items)); }

void to_json(json& out, const SearchResult& result) { out = search_result_object(result); }
void to_json(json& out, SearchResult&& result) { out = search_result_object(std::move(result)); }

void to_json(json& out, const LibraryInfo& library) {
  // The keys are listed in the record's field order, but the object map sorts them, so count comes
  // out first and url last.
  out = json{{"prefix", library.prefix},       {"name", library.name},
             {"license", library.license},     {"url", library.url},
             {"count", library.count},         {"lineCount", library.line_count},
             {"fillCount", library.fill_count}};
}

void to_json(json& out, const RemovedLibrary& library) {
  out = json{{"prefix", library.prefix}, {"name", library.name},   {"license", library.license},
             {"url", library.url},       {"count", library.count}, {"custom", library.custom}};
}

void to_json(json& out, const PreviewIcon& icon) {
  out = json{{"id", icon.id}, {"width", icon.width}, {"height", icon.height}, {"name", icon.name}, {"body", icon.body}};
}

void to_json(json& out, const LibraryUsage& usage) { out = json{{"copies", usage.copies}, {"exports", usage.exports}}; }

void to_json(json& out, const InstalledCollection& installed) {
  out = json{{"prefix", installed.prefix}, {"count", installed.count}};
}

}  // namespace kemrit::store
