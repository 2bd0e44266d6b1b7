#pragma once
// Custom icon sets: the user's own SVG files turned into an icon set
// ("custom-" prefix) that search, favourites and the trash treat like any
// installed one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

// One icon to import: a file name and the whole SVG document.
struct CustomIconInput {
  std::string name;
  std::string svg;
};

// The `icons` row one input becomes.
struct CustomIconRow {
  std::string name;  // the file name without ".svg" endings
  std::string body;  // the root's inner markup, trimmed
  std::int64_t width = 24;
  std::int64_t height = 24;
  std::string style;  // "line" or "fill"
};

struct CustomImport {
  std::string prefix;
  std::string name;        // the set name as stored
  std::int64_t count = 0;  // rows written by this import
  std::int64_t total = 0;  // icons the set holds after it
};

// "custom-" and the set name's ASCII letters and digits, or a hash of its
// bytes when it has none. `name` is the trimmed set name.
std::string custom_library_prefix(std::string_view name);

// The row of one input; none when its name is empty or too long after
// cleaning (the input is passed over); an error text for an SVG that cannot
// be imported.
Result<std::optional<CustomIconRow>> custom_icon_row(const CustomIconInput& input);

Result<std::int64_t> count_library_icons(sqlite3* db, std::string_view prefix);

// Checks every input before the database is opened, then writes the set in
// one transaction: icons of equal names are replaced, others the set had stay.
Result<CustomImport> import_custom_icons_job(const std::string& db_path, std::string_view library_name,
                                             const std::vector<CustomIconInput>& items);

}  // namespace kemrit::store
