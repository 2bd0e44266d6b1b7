#pragma once
// The store's records as JSON, for the two edges that answer with them: the
// page's commands and the MCP tools. One writer per record; each gives a
// generic object, so its keys come out in ascending byte order. nlohmann::json
// finds these by argument-dependent lookup, so lists and maps of records
// convert as well: nlohmann::json(std::vector<LibraryInfo>{...}).
#include <nlohmann/json.hpp>

#include <vector>

#include "store/icon_item.h"
#include "store/install.h"
#include "store/libraries.h"
#include "store/search.h"

namespace kemrit::store {

// body, favorite, height, id, library, libraryName, license, licenseUrl, name, style, width
void to_json(nlohmann::json& out, const IconItem& item);
// The same, moving the texts of items the caller gives up instead of copying.
nlohmann::json icon_items_to_json(std::vector<IconItem>&& items);
// elapsedMs, items, matchedQuery (only when there is one), total
void to_json(nlohmann::json& out, const SearchResult& result);
void to_json(nlohmann::json& out, SearchResult&& result);
// count, fillCount, license, lineCount, name, prefix, url
void to_json(nlohmann::json& out, const LibraryInfo& library);
// count, custom, license, name, prefix, url
void to_json(nlohmann::json& out, const RemovedLibrary& library);
// body, height, id, name, width
void to_json(nlohmann::json& out, const PreviewIcon& icon);
// copies, exports
void to_json(nlohmann::json& out, const LibraryUsage& usage);
// count, prefix
void to_json(nlohmann::json& out, const InstalledCollection& installed);

}  // namespace kemrit::store
