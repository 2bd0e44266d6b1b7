/*
 * Decides whether a downloaded Iconify document differs from an installed set, reading the set's
 * libraries row and then its icons inside one read snapshot. Cheap metadata checks (licence,
 * address, number of names) run first; only when they match does it walk the document's sorted
 * names and the stored rows ordered by name side by side. Each name is turned into the stored form
 * by resolve_icon from store/install.h and compared field by field, so the first difference
 * returns true without reading further.
 */
#include "store/library_update.h"

#include <cstdint>
#include <tuple>

#include "store/db.h"
#include "store/install.h"
#include "store/sqlite.h"

namespace kemrit::store {

namespace {

// Excluding removed prefixes makes a set in the trash give no row, so read_one_row fails for it as
// for an unknown prefix.
constexpr std::string_view kInstalledSet =
    "SELECT name,license,url,count FROM libraries WHERE prefix=? AND prefix NOT IN (SELECT prefix FROM removed_libraries)";
// BINARY collation: the same byte order as the document's sorted names.
constexpr std::string_view kInstalledIcons =
    "SELECT name,body,width,height,style FROM icons WHERE library=? ORDER BY name";

}  // namespace

Result<bool> check_library_update_job(const std::string& path, std::string_view prefix,
                                      const nlohmann::json& document) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  // Never committed: the guard's rollback ends it.
  auto snapshot = Transaction::begin_read(db->get());
  if (!snapshot) return fail(snapshot.error());

  auto row = read_one_row<std::string, std::string, std::string, std::int64_t>(db->get(), kInstalledSet,
                                                                               {std::string(prefix)});
  if (!row) return fail(row.error());
  // The name is read as the row's shape says, but never compared.
  [[maybe_unused]] const auto& [name, license, url, count] = *row;
  // A negative count would wrap to a huge value in the unsigned comparison below, so it is
  // reported as an error instead.
  if (count < 0) return fail("Integer " + std::to_string(count) + " out of range at index 3");

  auto names = collection_icon_names(document);
  if (!names) return fail(names.error());
  const CollectionInfo info = read_collection_info(document, prefix);
  if (license != info.license || url != info.url || static_cast<std::uint64_t>(count) != names->size()) return true;

  auto icons = prepare_bound(db->get(), kInstalledIcons, {std::string(prefix)});
  if (!icons) return fail(icons.error());
  // Positional matching relies on both lists sharing byte order; example: names {a, b} against
  // stored {a, c} differ at the second step and return true.
  for (const std::string& icon_name : *names) {
    auto more = step(icons->get());
    if (!more) return fail(more.error());
    // The stored set ran out before the document's names did.
    if (!*more) return true;
    auto icon = read_columns<std::string, std::string, std::int64_t, std::int64_t, std::string>(icons->get());
    if (!icon) return fail(icon.error());
    auto resolved = resolve_icon(document, prefix, icon_name);
    if (!resolved) return fail(resolved.error());
    const auto& [stored_name, body, width, height, style] = *icon;
    if (stored_name != icon_name || body != resolved->body || width != resolved->width || height != resolved->height ||
        style != resolved->style) {
      return true;
    }
  }
  auto extra = step(icons->get());
  if (!extra) return fail(extra.error());
  // A row left over after every name was matched means the installed set has an icon the document
  // lacks; no row means the two are equal.
  return *extra;
}

}  // namespace kemrit::store
