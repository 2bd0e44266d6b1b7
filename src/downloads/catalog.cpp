/*
 * Builds the icon-set catalog from a fetched collection list: first it records each set's homepage
 * in sources.json beside the database, then it answers one entry per set sorted by lower-cased
 * name. The file is written before the entries are built, and a failed write answers the error
 * with no entries.
 */
#include "downloads/catalog.h"

#include <algorithm>

#include "common/files.h"
#include "common/text.h"
#include "downloads/download.h"
#include "downloads/hosts.h"

namespace kemrit::downloads {

namespace {

using nlohmann::json;

constexpr std::string_view kCollectionsPath = "/collections";

// The member `key` of `value` when `value` is an object holding it, else null.
json member_or_null(const json& value, std::string_view key) {
  // Answers a copy; a null result can be fed to member_or_null again, as with "license" and
  // "author".
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? json(nullptr) : *found;
}

std::string sort_key(const CatalogEntry& entry) {
  // A non-text name sorts as "", before any non-empty name.
  return entry.name.is_string() ? text::to_lower(entry.name.get_ref<const std::string&>()) : std::string();
}

}  // namespace

std::filesystem::path website_logo_folder(const std::string& db_path) {
  return std::filesystem::path(db_path).parent_path() / "website-logos";
}

CatalogEntry collection_to_catalog_entry(std::string_view prefix, const json& description) {
  const json license = member_or_null(description, "license");
  return CatalogEntry{
      .prefix = std::string(prefix),
      .name = member_or_null(description, "name"),
      .count = member_or_null(description, "total"),
      .license = member_or_null(license, "title"),
      .url = member_or_null(license, "url"),
  };
}

std::pair<std::string, std::string> collection_homepage(std::string_view prefix, const json& description) {
  for (const FixedHomepage& fixed : kFixedHomepages) {
    // A fixed homepage wins over the description's author url.
    if (fixed.prefix == prefix) return {std::string(prefix), std::string(fixed.homepage)};
  }
  const json url = member_or_null(member_or_null(description, "author"), "url");
  return {std::string(prefix), url.is_string() ? url.get<std::string>() : std::string()};
}

bool compare_catalog_names(const CatalogEntry& a, const CatalogEntry& b) {
  // std::string compares its bytes as unsigned values.
  return sort_key(a) < sort_key(b);
}

Result<std::vector<CatalogEntry>> catalog_from_list(const std::string& db_path, const json& list) {
  const std::filesystem::path folder = website_logo_folder(db_path);
  // The folder is created even when the list turns out not to be an object.
  if (auto made = files::create_folders(folder); !made) return fail(made.error());
  if (!list.is_object()) return fail("Invalid collection list");

  // nlohmann's objects iterate in ascending byte order of their keys.
  json sources = json::object();
  for (const auto& [prefix, description] : list.items()) {
    auto [key, homepage] = collection_homepage(prefix, description);
    // Prefixes are unique keys of the list, so each one is set once.
    sources[key] = std::move(homepage);
  }
  if (auto written = files::replace_file(folder, kWebsiteSourcesFile, sources.dump()); !written) {
    return fail(written.error());
  }

  std::vector<CatalogEntry> entries;
  entries.reserve(list.size());
  for (const auto& [prefix, description] : list.items()) {
    entries.push_back(collection_to_catalog_entry(prefix, description));
  }
  // Stable, so sets with equal sort keys stay in the list's prefix order.
  std::stable_sort(entries.begin(), entries.end(), compare_catalog_names);
  return entries;
}

Result<std::vector<CatalogEntry>> catalog(const std::string& db_path) {
  auto client = build_download_client();
  if (!client) return fail(client.error());
  // The list sits under the catalog endpoint's collections path.
  auto list = fetch_json(*client, client->endpoints().catalog + std::string(kCollectionsPath));
  if (!list) return fail(list.error());
  return catalog_from_list(db_path, *list);
}

}  // namespace kemrit::downloads
