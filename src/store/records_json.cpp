#include "store/records_json.h"

namespace kemrit::store {

using nlohmann::json;

void to_json(json& out, const IconItem& item) {
  // Appended in the object's own (ascending) key order, so no key is looked
  // for: a search page holds up to 600 of them.
  json::object_t fields;
  const auto put = [&fields](const char* key, json value) { fields.emplace_hint(fields.end(), key, std::move(value)); };
  put("body", item.body);
  put("favorite", item.favorite);
  put("height", item.height);
  put("id", item.id);
  put("library", item.library);
  put("libraryName", item.library_name);
  put("license", item.license);
  put("licenseUrl", item.license_url);
  put("name", item.name);
  put("style", item.style);
  put("width", item.width);
  out = json(std::move(fields));
}

void to_json(json& out, const SearchResult& result) {
  out = json{{"items", result.items}, {"total", result.total}, {"elapsedMs", result.elapsed_ms}};
  if (result.matched_query) out["matchedQuery"] = *result.matched_query;
}

void to_json(json& out, const LibraryInfo& library) {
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

void to_json(json& out, const LibraryUsage& usage) {
  out = json{{"copies", usage.copies}, {"exports", usage.exports}};
}

void to_json(json& out, const InstalledCollection& installed) {
  out = json{{"prefix", installed.prefix}, {"count", installed.count}};
}

}  // namespace kemrit::store
