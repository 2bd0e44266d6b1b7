#pragma once
// The small operations around installed icon sets and single icons: the set
// list, favourites, the trash of sets (remove, restore, purge, preview),
// renaming, per-icon search aliases, recent icons and per-set usage counters.
// Each opens its own connection for the call.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace kemrit::store {

// Installed sets that are not removed, by name: an array of LibraryInfo
// objects {count, fillCount, license, lineCount, name, prefix, url}.
Result<nlohmann::json> load_libraries(const std::string& path);

Result<void> favorite_job(const std::string& path, std::int64_t id, bool value);

// Moves a set to the trash; "图标库不存在" when it has no libraries row.
Result<void> remove_library_job(const std::string& path, const std::string& prefix);
Result<void> restore_library_job(const std::string& path, const std::string& prefix);
// Deletes the set's icons and libraries row for good; a built-in prefix stays
// marked as removed so that seeding does not bring it back.
Result<void> purge_library_job(const std::string& path, const std::string& prefix);
Result<void> rename_library_job(const std::string& path, const std::string& prefix,
                                const std::string& name);

// Sets in the trash: an array of RemovedLibrary objects
// {count, custom, license, name, prefix, url}.
Result<nlohmann::json> removed_libraries_job(const std::string& path);
// The first icons of a set by name: an array of PreviewIcon objects
// {body, height, id, name, width}; 48 when `limit` is absent, else 1..120.
Result<nlohmann::json> removed_library_preview_job(const std::string& path,
                                                   const std::string& prefix,
                                                   std::optional<std::int64_t> limit);

// The icon's alias labels in byte order.
Result<std::vector<std::string>> icon_aliases_job(const std::string& path, std::int64_t id);
// Replaces the icon's labels (trimmed, lower-cased, at most 12 of at most 40
// characters); an empty list removes them all.
Result<void> set_icon_aliases_job(const std::string& path, std::int64_t id,
                                  const std::vector<std::string>& labels);

Result<void> record_recent_icon_job(const std::string& path, std::int64_t icon_id);
// The most recently used icons of sets not removed, newest first, as an array
// of IconItem objects; 60 when `limit` is absent, else 1..100.
Result<nlohmann::json> recent_icons_job(const std::string& path,
                                        std::optional<std::uint32_t> limit);
Result<void> remove_recent_icon_job(const std::string& path, std::int64_t id);
Result<void> clear_recent_icons_job(const std::string& path);

// Counts one "copy" or "export" of an icon of the set on today's local date.
Result<void> record_library_use_job(const std::string& path, const std::string& prefix,
                                    const std::string& action);
// The sums over the last 30 local days: {prefix: {copies, exports}, ...}.
Result<nlohmann::json> library_usage_job(const std::string& path);

}  // namespace kemrit::store
