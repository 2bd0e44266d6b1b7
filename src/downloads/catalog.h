#pragma once
// The online catalog: the public list of Iconify icon sets as entries sorted
// by name, with each set's website recorded in website-logos/sources.json for
// the logo look-up. Blocks: run it as a blocking-pool job.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace kemrit::downloads {

// One collection of the list. The four values are copied from its
// description whatever their JSON type; null where missing, or where the
// object that should hold them is missing or no object.
struct CatalogEntry {
  std::string prefix;
  nlohmann::json name;     // "name"
  nlohmann::json count;    // "total"
  nlohmann::json license;  // "license"."title"
  nlohmann::json url;      // "license"."url"
};

// The folder beside the database file that holds sources.json and the
// cached logos.
std::filesystem::path website_logo_folder(const std::string& db_path);
inline constexpr std::string_view kWebsiteSourcesFile = "sources.json";

CatalogEntry collection_to_catalog_entry(std::string_view prefix, const nlohmann::json& description);

// (prefix, homepage): the fixed homepage of the few sets that have one, else
// the description's "author"."url" when it is a text, else "".
std::pair<std::string, std::string> collection_homepage(std::string_view prefix, const nlohmann::json& description);

// Whether `a` sorts before `b`: by the Unicode lower-case form of a text name
// (root locale, so no machine's language changes it), "" for any other name,
// compared byte by byte.
bool compare_catalog_names(const CatalogEntry& a, const CatalogEntry& b);

// The catalog of a fetched collection list: creates the website-logo folder,
// refuses a list that is no object ("Invalid collection list"), replaces
// sources.json (compact, prefixes in byte order), then answers the entries
// sorted by name, stably from prefix order. File-system failures answer the
// system's text and no list.
Result<std::vector<CatalogEntry>> catalog_from_list(const std::string& db_path, const nlohmann::json& list);

// Fetches the list with the download client, then catalog_from_list. Errors
// of the fetch are the download texts.
Result<std::vector<CatalogEntry>> catalog(const std::string& db_path);

}  // namespace kemrit::downloads
