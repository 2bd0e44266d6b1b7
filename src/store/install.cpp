/*
 * Installs icon sets from JSON documents into the icons, libraries and full-text tables. A
 * document gives a prefix, an icons object and an optional aliases object whose entries name a
 * parent and override some of its keys; each name resolves to a body, size and style, with flips
 * and quarter turns folded into an SVG transform. install_collection does all writes for one set
 * in one transaction: it clears the set's removed mark and full-text rows, upserts every icon,
 * deletes icons the document dropped, upserts the library row, rebuilds the full-text rows and
 * refreshes the search terms. seed_builtin_libraries installs those embedded sets that are neither
 * installed nor removed.
 */
#include "store/install.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "common/embedded.h"
#include "common/json.h"
#include "store/db.h"
#include "store/fts.h"
#include "store/libraries.h"
#include "store/search_tables.h"
#include "store/sqlite.h"
#include "styles/styles.h"

KEMRIT_DECLARE_EMBEDDED(eva_json)
KEMRIT_DECLARE_EMBEDDED(lucide_json)
KEMRIT_DECLARE_EMBEDDED(ic_json)
KEMRIT_DECLARE_EMBEDDED(mingcute_json)
KEMRIT_DECLARE_EMBEDDED(tabler_json)
KEMRIT_DECLARE_EMBEDDED(uil_json)

namespace kemrit::store {

namespace {

using nlohmann::json;

// Alias chains longer than 10 hops for lookup or 12 steps for the base name are cut off, which
// also ends a loop of aliases naming each other; 16 is the width and height when neither the entry
// nor the document gives one.
constexpr int kMaxAliasDepth = 10;
constexpr int kMaxBaseNameSteps = 12;
constexpr std::int64_t kDefaultSize = 16;

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const std::string* text_member(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::optional<std::int64_t> integer_member(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value ? json_numbers::to_int64(*value) : std::nullopt;
}

bool true_member(const json& object, std::string_view key) {
  const json* value = member(object, key);
  // Only a JSON true counts; the string "true" or the number 1 gives false.
  return value && value->is_boolean() && value->get<bool>();
}

// The entry of a name: a pointer into the document for a plain icon, so that
// installing does not copy every body, or the merged copy for an alias.
struct Entry {
  // When set, direct points into the document, which must outlive the Entry; merged is used only
  // when direct is null.
  const json* direct = nullptr;
  json merged;
  const json& get() const { return direct ? *direct : merged; }
};

std::optional<Entry> lookup_entry(const json& document, std::string_view name, int depth) {
  // depth counts alias hops from the requested name; past 10 the lookup fails instead of recursing
  // on, as when a's parent is b and b's parent is a.
  if (depth > kMaxAliasDepth) return std::nullopt;
  if (const json* icons = member(document, "icons"); icons && icons->is_object()) {
    if (const json* icon = member(*icons, name)) return Entry{icon, {}};
  }
  const json* aliases = member(document, "aliases");
  if (!aliases || !aliases->is_object()) return std::nullopt;
  const json* alias = member(*aliases, name);
  if (!alias || !alias->is_object()) return std::nullopt;
  const std::string* parent_name = text_member(*alias, "parent");
  if (!parent_name) return std::nullopt;
  auto parent = lookup_entry(document, *parent_name, depth + 1);
  if (!parent) return std::nullopt;
  // Starts from a copy of the parent's entry and lays every alias key except parent over it:
  // {"parent":"home","hFlip":true} gives home's body and size with hFlip true.
  Entry merged{nullptr, parent->direct ? *parent->direct : std::move(parent->merged)};
  if (merged.merged.is_object()) {
    for (const auto& [key, value] : alias->items()) {
      if (key != "parent") merged.merged[key] = value;
    }
  }
  return merged;
}

// The icon that an alias finally stands for; its name decides the style.
std::string_view base_name(const json& document, std::string_view name) {
  const json* icons = member(document, "icons");
  const json* aliases = member(document, "aliases");
  std::string_view current = name;
  // Follows parent links until a name is a real icon, has no alias, or 12 steps pass, and returns
  // the last name reached, so an alias whose parent is absent yields that absent name; the view
  // points into the document or into name.
  for (int i = 0; i < kMaxBaseNameSteps; ++i) {
    if (icons && member(*icons, current)) break;
    const json* alias = aliases ? member(*aliases, current) : nullptr;
    const std::string* parent = alias ? text_member(*alias, "parent") : nullptr;
    if (!parent) break;
    current = *parent;
  }
  return current;
}

// Half a size in the shortest decimal form: 24 gives 12, 25 gives 12.5.
std::string half(std::int64_t size) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(size) / 2.0, std::chars_format::fixed).ptr;
  return std::string(buffer, end);
}

ResolvedIcon resolve_entry(const json& document, const json& entry, std::string_view prefix, std::string_view name) {
  ResolvedIcon icon;
  // Size falls back from the entry to the document to 16: an entry without width in a document
  // whose width is 24 gets 24.
  icon.width = integer_member(entry, "width").value_or(integer_member(document, "width").value_or(kDefaultSize));
  icon.height = integer_member(entry, "height").value_or(integer_member(document, "height").value_or(kDefaultSize));
  icon.style = styles::classify_style(prefix, base_name(document, name));
  const std::string* body = text_member(entry, "body");
  // Two's complement: the two lowest bits give -1 -> 3 and 5 -> 1.
  const std::int64_t quarter_turns = integer_member(entry, "rotate").value_or(0) & 3;

  std::string transform;
  auto add = [&transform](const std::string& part) {
    if (!transform.empty()) transform += ' ';
    transform += part;
  };
  // In an SVG transform list the rightmost part acts first on the body, so rotation applies before
  // the vertical and then the horizontal flip; for a 24-wide icon hFlip adds translate(24 0)
  // scale(-1 1), which maps x to 24 - x.
  if (true_member(entry, "hFlip")) {
    add("translate(" + std::to_string(icon.width) + " 0) scale(-1 1)");
  }
  if (true_member(entry, "vFlip")) {
    add("translate(0 " + std::to_string(icon.height) + ") scale(1 -1)");
  }
  // Rotation turns about the box centre: one quarter turn on 24 x 24 gives rotate(90 12 12); zero
  // turns add nothing.
  if (quarter_turns > 0) {
    add("rotate(" + std::to_string(quarter_turns * 90) + " " + half(icon.width) + " " + half(icon.height) + ")");
  }
  if (transform.empty()) {
    if (body) icon.body = *body;
  } else {
    icon.body = "<g transform=\"" + transform + "\">" + (body ? *body : std::string()) + "</g>";
  }
  return icon;
}

// On a reinstall the upsert keeps an icon's row, and so its id, and replaces only the content
// columns.
constexpr const char* kUpsertIcon =
    "INSERT INTO icons(library,name,body,width,height,style) VALUES(?1,?2,?3,?4,?5,?6) "
    "ON CONFLICT(library,name) DO UPDATE SET body=excluded.body,width=excluded.width,"
    "height=excluded.height,style=excluded.style";
// On conflict the name column keeps its old value; license, url and count are replaced.
constexpr const char* kUpsertLibrary =
    "INSERT INTO libraries VALUES(?1,?2,?3,?4,?5) ON CONFLICT(prefix) DO UPDATE SET "
    "license=excluded.license,url=excluded.url,count=excluded.count";

Result<void> run_with_text(sqlite3* db, const char* sql, std::string_view value) {
  auto stmt = prepare(db, sql);
  if (!stmt) return fail(stmt.error());
  if (auto ok = bind(stmt->get(), 1, value); !ok) return ok;
  return run(stmt->get());
}

Result<void> write_icons(sqlite3* db, const json& document, const std::string& prefix,
                         const std::vector<std::string>& names) {
  auto upsert = prepare(db, kUpsertIcon);
  if (!upsert) return fail(upsert.error());
  sqlite3_stmt* stmt = upsert->get();
  // Bound once: sqlite3_reset keeps bindings, so the prefix stays on ?1 while the loop rebinds ?2
  // to ?6 for each name.
  if (auto ok = bind(stmt, 1, std::string_view(prefix)); !ok) return ok;
  for (const auto& name : names) {
    auto entry = lookup_entry(document, name, 0);
    // A name that does not resolve, such as an alias whose parent is absent, fails the whole
    // install.
    if (!entry) return fail("Invalid icon " + name);
    const ResolvedIcon icon = resolve_entry(document, entry->get(), prefix, name);
    sqlite3_reset(stmt);
    if (auto ok = bind(stmt, 2, std::string_view(name)); !ok) return ok;
    if (auto ok = bind(stmt, 3, std::string_view(icon.body)); !ok) return ok;
    if (auto ok = bind(stmt, 4, icon.width); !ok) return ok;
    if (auto ok = bind(stmt, 5, icon.height); !ok) return ok;
    if (auto ok = bind(stmt, 6, std::string_view(icon.style)); !ok) return ok;
    if (auto ok = run(stmt); !ok) return ok;
  }
  return {};
}

// Deletes the set's icons whose names the document no longer has. The list is
// read in full first so that the reading statement is closed before deleting.
Result<void> delete_stale_icons(sqlite3* db, const std::string& prefix, const std::vector<std::string>& names) {
  auto select = prepare(db, "SELECT id,name FROM icons WHERE library=?");
  if (!select) return fail(select.error());
  if (auto ok = bind(select->get(), 1, std::string_view(prefix)); !ok) return ok;
  std::vector<std::int64_t> stale;
  for (;;) {
    auto more = step(select->get());
    if (!more) return fail(more.error());
    if (!*more) break;
    auto row = read_columns<std::int64_t, std::string>(select->get());
    if (!row) return fail(row.error());
    const auto& [id, name] = *row;
    // binary_search needs names sorted, which collection_icon_names provides; an icon whose name
    // the document still has keeps its row.
    if (!std::binary_search(names.begin(), names.end(), name)) stale.push_back(id);
  }
  select->reset();  // finalized before the first delete
  if (stale.empty()) return {};
  auto remove = prepare(db, "DELETE FROM icons WHERE id=?");
  if (!remove) return fail(remove.error());
  for (const auto id : stale) {
    sqlite3_reset(remove->get());
    if (auto ok = bind(remove->get(), 1, id); !ok) return ok;
    if (auto ok = run(remove->get()); !ok) return ok;
  }
  return {};
}

Result<void> write_library(sqlite3* db, const json& document, const std::string& prefix, std::size_t count) {
  const CollectionInfo info = read_collection_info(document, prefix);
  auto upsert = prepare(db, kUpsertLibrary);
  if (!upsert) return fail(upsert.error());
  sqlite3_stmt* stmt = upsert->get();
  if (auto ok = bind(stmt, 1, std::string_view(prefix)); !ok) return ok;
  if (auto ok = bind(stmt, 2, std::string_view(info.name)); !ok) return ok;
  if (auto ok = bind(stmt, 3, std::string_view(info.license)); !ok) return ok;
  if (auto ok = bind(stmt, 4, std::string_view(info.url)); !ok) return ok;
  if (auto ok = bind(stmt, 5, static_cast<std::int64_t>(count)); !ok) return ok;
  return run(stmt);
}

Result<bool> is_removed(const std::string& path, std::string_view prefix) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  auto exists = read_one_row<std::int64_t>(db->get(), "SELECT EXISTS(SELECT 1 FROM removed_libraries WHERE prefix=?)",
                                           {std::string(prefix)});
  if (!exists) return fail(exists.error());
  return std::get<0>(*exists) != 0;
}

}  // namespace

// Icons and aliases together, sorted and deduplicated: an icon and an alias of one name count
// once, so the set's count is its number of distinct names. A document without an icons object is
// rejected even when it has aliases.
Result<std::vector<std::string>> collection_icon_names(const json& document) {
  const json* icons = member(document, "icons");
  if (!icons || !icons->is_object()) return fail("Collection has no icons");
  std::vector<std::string> names;
  const json* aliases = member(document, "aliases");
  const bool has_aliases = aliases && aliases->is_object();
  names.reserve(icons->size() + (has_aliases ? aliases->size() : 0));
  for (const auto& [name, entry] : icons->items()) names.push_back(name);
  if (has_aliases) {
    for (const auto& [name, entry] : aliases->items()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Returns the entry by value, copying a plain icon out of the document, so the result does not
// depend on the document's lifetime.
std::optional<json> find_icon_entry(const json& document, std::string_view name, int depth) {
  auto entry = lookup_entry(document, name, depth);
  if (!entry) return std::nullopt;
  if (entry->direct) return *entry->direct;
  return std::move(entry->merged);
}

Result<ResolvedIcon> resolve_icon(const json& document, std::string_view prefix, std::string_view name) {
  auto entry = lookup_entry(document, name, 0);
  if (!entry) return fail("Invalid icon " + std::string(name));
  return resolve_entry(document, entry->get(), prefix, name);
}

CollectionInfo read_collection_info(const json& document, std::string_view prefix) {
  // Defaults: the prefix as name, a fixed license text and no URL; a text name under info, and a
  // text title or url under its license, each replace one default.
  CollectionInfo info{std::string(prefix), "查看来源许可", ""};
  const json* meta = member(document, "info");
  if (!meta) return info;
  if (const std::string* name = text_member(*meta, "name")) info.name = *name;
  if (const json* license = member(*meta, "license")) {
    if (const std::string* title = text_member(*license, "title")) info.license = *title;
    if (const std::string* url = text_member(*license, "url")) info.url = *url;
  }
  return info;
}

Result<InstalledCollection> install_collection(const std::string& path, const json& document) {
  const std::string* prefix_text = text_member(document, "prefix");
  if (!prefix_text) return fail("Collection prefix missing");
  const std::string& prefix = *prefix_text;
  auto names = collection_icon_names(document);
  if (!names) return fail(names.error());

  auto db = open_db(path);
  if (!db) return fail(db.error());
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  // Installing a set the user removed makes it visible again.
  if (auto ok = run_with_text(db->get(), "DELETE FROM removed_libraries WHERE prefix=?", prefix); !ok) {
    return fail(ok.error());
  }
  // Full-text rows are deleted by the set's current icon ids before any icon changes, so the rows
  // of icons that delete_stale_icons removes later go too; rebuild_icon_fts only inserts.
  if (auto ok = run_with_text(db->get(),
                              "DELETE FROM icons_fts WHERE rowid IN (SELECT id FROM icons WHERE "
                              "library=?)",
                              prefix);
      !ok) {
    return fail(ok.error());
  }
  if (auto ok = write_icons(db->get(), document, prefix, *names); !ok) return fail(ok.error());
  if (auto ok = delete_stale_icons(db->get(), prefix, *names); !ok) return fail(ok.error());
  if (auto ok = write_library(db->get(), document, prefix, names->size()); !ok) {
    return fail(ok.error());
  }
  if (auto ok = rebuild_icon_fts(db->get(), std::string_view(prefix)); !ok) {
    return fail(ok.error());
  }
  // Runs inside the transaction, after the icons and full-text rows are final, so the refresh sees
  // the new set before it commits.
  refresh_search_terms(db->get());
  if (auto ok = tx->commit(); !ok) return fail(ok.error());
  return InstalledCollection{prefix, static_cast<std::int64_t>(names->size())};
}

Result<InstalledCollection> install_job(const std::string& path, const json& document) {
  return install_collection(path, document);
}

const std::array<BuiltinCollection, 6>& builtin_collections() {
  static const std::array<BuiltinCollection, 6> collections{{
      {"eva", KEMRIT_EMBEDDED(eva_json)},
      {"lucide", KEMRIT_EMBEDDED(lucide_json)},
      {"ic", KEMRIT_EMBEDDED(ic_json)},
      {"mingcute", KEMRIT_EMBEDDED(mingcute_json)},
      {"tabler", KEMRIT_EMBEDDED(tabler_json)},
      {"uil", KEMRIT_EMBEDDED(uil_json)},
  }};
  return collections;
}

Result<void> seed_builtin_libraries(const std::string& path) {
  // The installed list is read once, before any install, and is_removed opens another connection
  // for each set.
  auto installed = load_libraries(path);
  if (!installed) return fail(installed.error());
  for (const auto& builtin : builtin_collections()) {
    auto removed = is_removed(path, builtin.prefix);
    if (!removed) return fail(removed.error());
    if (*removed) continue;
    const bool present = std::any_of(installed->begin(), installed->end(),
                                     [&](const LibraryInfo& library) { return library.prefix == builtin.prefix; });
    if (present) continue;
    json document;
    try {
      // A parse error returns with the sets before it already installed, since each
      // install_collection committed on its own.
      document = json::parse(builtin.json);
    } catch (const json::exception& error) {
      return fail(error.what());
    }
    if (auto ok = install_collection(path, document); !ok) return fail(ok.error());
  }
  return {};
}

}  // namespace kemrit::store
