#pragma once
// Illustrations: the user's choices about the page's built-in pictures
// (favourite, hidden, purged, kept by id) and the SVG files they imported,
// with a trash of their own. The tables are created by these operations on
// first use; each operation opens its own connection.
//
// An id is 1 to 160 bytes of ASCII letters, digits, "-", "_" and "/" with at
// least one "/". One beginning with "imported/" names an imported
// illustration, any other a built-in one.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/sqlite.h"

namespace kemrit::store {

// One imported illustration. `name` is 64 hexadecimal digits and `id` is
// "imported/" + name; `collection` is empty when the page sent none.
struct ImportedSvg {
  std::string id;
  std::string name;
  std::string title;
  std::string svg;
  std::string view_box;
  std::string collection;
};

// What the trash shows: hidden built-in ids and trashed imports, each most
// recently removed first.
struct TrashedIllustrations {
  std::vector<std::string> hidden_ids;
  std::vector<ImportedSvg> imported;
};

inline constexpr std::string_view default_import_collection = "我的导入";

Result<void> validate_illustration_id(std::string_view id);

// On an open connection, as every illustration operation does first: the
// imported, trashed, hidden and purged tables (with `collection` added to an
// older file's), and the favourites table.
Result<void> create_illustration_tables(sqlite3* db);
Result<void> create_illustration_favorites_table(sqlite3* db);
// Trimmed, cut to 40 characters, and the default collection when empty.
std::string normalize_collection(std::string_view collection);

// Favourite ids of both kinds, in byte order.
Result<std::vector<std::string>> illustration_favorites_job(const std::string& db_path);
// The same ids one at a time, with no list of them in between; each view is
// valid during its call only. A reading error ends the visit.
Result<void> visit_illustration_favorites(const std::string& db_path,
                                          const std::function<void(std::string_view)>& visit);
Result<void> illustration_favorite_job(const std::string& db_path, std::string_view id, bool value);

// Imports, newest first.
Result<std::vector<ImportedSvg>> imported_illustrations_job(const std::string& db_path);
// Stores the items all or none; an id already imported is skipped. Answers
// how many were newly stored.
Result<std::int64_t> import_illustrations_job(const std::string& db_path, const std::vector<ImportedSvg>& items);

// Built-in: hidden. Imported: moved to the trash, its favourite dropped.
Result<void> remove_illustration_job(const std::string& db_path, std::string_view id);
// Built-in: shown again (unless purged). Imported: back from the trash, first in the list.
Result<void> restore_illustration_job(const std::string& db_path, std::string_view id);
// Built-in: purged from any state. Imported: deleted from the trash for good.
Result<void> purge_illustration_job(const std::string& db_path, std::string_view id);

// Ids the page leaves out of its catalog: hidden and purged, each once.
Result<std::vector<std::string>> hidden_illustrations_job(const std::string& db_path);
// Shows every hidden built-in again (purged ones stay purged).
Result<void> restore_hidden_illustrations_job(const std::string& db_path);
Result<TrashedIllustrations> trashed_illustrations_job(const std::string& db_path);

}  // namespace kemrit::store
