#pragma once
// The full-text rows of icons: the spaced name and the Chinese keywords that
// let a Chinese query find English-named icons.
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

// The keywords of one icon name: distinct words in ascending byte order,
// joined with single blanks (empty when none).
std::string icon_keywords(std::string_view name);

// Inserts one icons_fts row per icon of `library` (every icon when absent), on
// the caller's connection and inside the caller's transaction. It only
// inserts: callers delete the old rows first.
Result<void> rebuild_icon_fts(sqlite3* db, std::optional<std::string_view> library);

}  // namespace kemrit::store
