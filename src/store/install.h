#pragma once
// Icon-set installation from Iconify JSON documents, and the six icon sets
// that the executable carries and installs at the first start.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace kemrit::store {

// One icon ready to be stored: inner SVG markup with flips and rotation
// applied, its size and its style class.
struct ResolvedIcon {
  std::string body;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string style;
};

// The set's metadata for its libraries row.
struct CollectionInfo {
  std::string name;
  std::string license;
  std::string url;
};

// The keys of "icons" and "aliases", sorted by byte order, without duplicates;
// "Collection has no icons" when "icons" is not an object.
Result<std::vector<std::string>> collection_icon_names(const nlohmann::json& document);

// The entry of an icon, or of an alias merged over its parent's entry; none
// when the name is unknown or its alias chain is longer than 10. Call with
// depth 0.
std::optional<nlohmann::json> find_icon_entry(const nlohmann::json& document, std::string_view name, int depth);

// "Invalid icon {name}" when the name does not resolve.
Result<ResolvedIcon> resolve_icon(const nlohmann::json& document, std::string_view prefix, std::string_view name);

CollectionInfo read_collection_info(const nlohmann::json& document, std::string_view prefix);

// What an installation wrote; the page receives it as a key-ordered object
// (store/records_json.h).
struct InstalledCollection {
  std::string prefix;
  std::int64_t count = 0;  // names written, aliases included
};

// Writes the whole set in one transaction; existing icons keep their id and
// favourite flag, the set keeps its display name.
Result<InstalledCollection> install_collection(const std::string& path, const nlohmann::json& document);

// The blocking job of the install command.
Result<InstalledCollection> install_job(const std::string& path, const nlohmann::json& document);

// A built-in icon-set document, as embedded.
struct BuiltinCollection {
  std::string_view prefix;
  std::string_view json;
};

// In the order of installation: eva, lucide, ic, mingcute, tabler, uil.
const std::array<BuiltinCollection, 6>& builtin_collections();

// Installs each built-in set that has neither a libraries row nor a removal
// mark; stops at the first error.
Result<void> seed_builtin_libraries(const std::string& path);

}  // namespace kemrit::store
