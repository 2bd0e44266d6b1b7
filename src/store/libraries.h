#pragma once
// The small operations around installed icon sets and single icons: the set
// list, favourites, the trash of sets (remove, restore, purge, preview),
// renaming, per-icon search aliases, recent icons and per-set usage counters.
// Each opens its own connection for the call.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "store/icon_item.h"

namespace kemrit::store {

// The page and MCP clients receive these records as key-ordered objects
// (store/records_json.h).

// One installed set.
struct LibraryInfo {
  std::string prefix;
  std::string name;
  std::string license;
  std::string url;
  std::int64_t count = 0;       // as stored with the set
  std::int64_t line_count = 0;  // its icons of style "line"
  std::int64_t fill_count = 0;  // its icons of style "fill"
};

// One set in the trash.
struct RemovedLibrary {
  std::string prefix;
  std::string name;
  std::string license;
  std::string url;
  std::int64_t count = 0;
  bool custom = false;  // the prefix begins with "custom-"
};

// One icon of a set's preview.
struct PreviewIcon {
  std::int64_t id = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string name;
  std::string body;
};

// One set's use over the last 30 local days.
struct LibraryUsage {
  std::int64_t copies = 0;
  std::int64_t exports = 0;
};

// Installed sets that are not removed, by name.
Result<std::vector<LibraryInfo>> load_libraries(const std::string& path);

Result<void> favorite_job(const std::string& path, std::int64_t id, bool value);

// Moves a set to the trash; "图标库不存在" when it has no libraries row.
Result<void> remove_library_job(const std::string& path, const std::string& prefix);
Result<void> restore_library_job(const std::string& path, const std::string& prefix);
// Deletes the set's icons and libraries row for good; a built-in prefix stays
// marked as removed so that seeding does not bring it back.
Result<void> purge_library_job(const std::string& path, const std::string& prefix);
Result<void> rename_library_job(const std::string& path, const std::string& prefix, const std::string& name);

// Sets in the trash, by name.
Result<std::vector<RemovedLibrary>> removed_libraries_job(const std::string& path);
// The first icons of a set by name; 48 when `limit` is absent, else 1..120.
Result<std::vector<PreviewIcon>> removed_library_preview_job(const std::string& path, const std::string& prefix,
                                                             std::optional<std::int64_t> limit);

// The icon's alias labels in byte order.
Result<std::vector<std::string>> icon_aliases_job(const std::string& path, std::int64_t id);
// Replaces the icon's labels (trimmed, lower-cased, at most 12 of at most 40
// characters); an empty list removes them all.
Result<void> set_icon_aliases_job(const std::string& path, std::int64_t id, const std::vector<std::string>& labels);

Result<void> record_recent_icon_job(const std::string& path, std::int64_t icon_id);
// The most recently used icons of sets not removed, newest first; 60 when
// `limit` is absent, else 1..100.
Result<std::vector<IconItem>> recent_icons_job(const std::string& path, std::optional<std::uint32_t> limit);
Result<void> remove_recent_icon_job(const std::string& path, std::int64_t id);
Result<void> clear_recent_icons_job(const std::string& path);

// Counts one "copy" or "export" of an icon of the set on today's local date.
Result<void> record_library_use_job(const std::string& path, const std::string& prefix, const std::string& action);
// The sums over the last 30 local days, by set prefix.
Result<std::map<std::string, LibraryUsage>> library_usage_job(const std::string& path);

}  // namespace kemrit::store
