/*
 * Reads a page of icons by id and returns them in the order the ids were given. With a set-columns
 * cache, each icon is first read from its own row, and its set's three columns come from the
 * cache, which is filled by at most one libraries lookup per prefix. Whenever that path cannot
 * answer, the icon is read through the join with libraries instead. read_listed_icons first
 * collects the ids a caller's statement selects, then hands them to read_icons_by_id.
 */
#include "store/search_page.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace kemrit::store {

Result<std::vector<IconItem>> read_icons_by_id(sqlite3* db, const std::vector<std::int64_t>& ids,
                                               SetColumnsCache* sets) {
  // Prepared only when an icon first needs the join, then rebound for each later icon.
  Stmt joined;
  const auto read_joined = [&](std::int64_t id) -> Result<IconItem> {
    if (!joined) {
      auto stmt = prepare(db, "SELECT " + std::string(kIconColumns) +
                                  " FROM icons i JOIN libraries l ON l.prefix=i.library WHERE i.id=?");
      if (!stmt) return fail(stmt.error());
      joined = std::move(*stmt);
    }
    if (auto ok = bind(joined.get(), 1, id); !ok) return fail(ok.error());
    auto item = read_single_row<IconItem>(joined.get(), icon_row_to_json);
    if (!item) return fail(item.error());
    if (!*item) return fail("Query returned no rows");  // cannot happen within one snapshot
    return std::move(**item);
  };
  Stmt own;
  Stmt set_row;
  if (sets) {
    auto stmt = prepare(db, "SELECT " + std::string(kIconOwnColumns) + " FROM icons i WHERE i.id=?");
    if (!stmt) return fail(stmt.error());
    own = std::move(*stmt);
  }
  // The columns of the libraries row whose prefix is `prefix`, when there is
  // exactly one and its columns are text.
  const auto columns_of = [&](std::string_view prefix) -> const std::optional<SetColumns>* {
    // A cached entry answers even when it holds none, so an unusable prefix is looked up only once
    // for each cache.
    if (auto known = sets->find(prefix); known != sets->end()) return &known->second;
    if (!set_row) {
      auto stmt = prepare(db, "SELECT name,license,url FROM libraries WHERE prefix=?");
      // A failed prepare is not cached: the icon gets nullptr and falls back to the join.
      if (!stmt) return nullptr;
      set_row = std::move(*stmt);
    }
    sqlite3_stmt* row = set_row.get();
    std::optional<SetColumns> columns;
    if (store::bind(row, 1, prefix) && sqlite3_step(row) == SQLITE_ROW && sqlite3_column_type(row, 0) == SQLITE_TEXT &&
        sqlite3_column_type(row, 1) == SQLITE_TEXT && sqlite3_column_type(row, 2) == SQLITE_TEXT) {
      const auto text = [row](int column) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
        return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
      };
      columns = SetColumns{text(0), text(1), text(2)};
      // A second row with the same prefix makes the answer none, leaving the join to decide.
      if (sqlite3_step(row) != SQLITE_DONE) columns.reset();
    }
    // Reset so the statement can be rebound for the next prefix.
    sqlite3_reset(row);
    return &sets->emplace(std::string(prefix), std::move(columns)).first->second;
  };
  // The icon with its set's columns; none where the join must answer (no
  // such icon, no usable set row, a value of another type).
  const auto read_own = [&](std::int64_t id) -> std::optional<IconItem> {
    if (!bind(own.get(), 1, id)) return std::nullopt;
    auto item = read_single_row<IconItem>(own.get(), [&](sqlite3_stmt* row) -> Result<IconItem> {
      if (sqlite3_column_type(row, 1) != SQLITE_TEXT) return fail("a set that is not text");
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
      const auto* set = columns_of(std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(row, 1))));
      if (!set || !*set) return fail("no usable set row");
      return icon_row_with_set(row, **set);
    });
    // Any failure here, a failed bind included, sends the icon to read_joined instead of failing
    // the page.
    if (!item || !*item) return std::nullopt;
    return std::move(**item);
  };
  // Read in row order, where neighbours share pages of the table; each item
  // then goes to its place in the page.
  std::vector<std::pair<std::int64_t, std::size_t>> by_id;
  by_id.reserve(ids.size());
  for (std::size_t at = 0; at < ids.size(); ++at) by_id.emplace_back(ids[at], at);
  // Example: ids {30, 10, 20} give the pairs (10,1), (20,2), (30,0), so icon 10 is read first and
  // lands in items[1]. A repeated id is read once for each time it occurs.
  std::sort(by_id.begin(), by_id.end());
  std::vector<IconItem> items(ids.size());
  for (const auto& [id, at] : by_id) {
    // Without a cache, every icon goes through the join.
    if (auto item = sets ? read_own(id) : std::nullopt) {
      items[at] = std::move(*item);
      continue;
    }
    auto item = read_joined(id);
    if (!item) return fail(item.error());
    items[at] = std::move(*item);
  }
  return items;
}

Result<std::vector<IconItem>> read_listed_icons(sqlite3* db, std::string_view ids_sql,
                                                const std::vector<SqlValue>& params, SetColumnsCache* sets) {
  auto ids = prepare_bound(db, ids_sql, params);
  if (!ids) return fail(ids.error());
  std::vector<std::int64_t> page;
  for (;;) {
    auto more = step(ids->get());
    if (!more) return fail(more.error());
    if (!*more) break;
    auto id = column_int(ids->get(), 0);
    if (!id) return fail(id.error());
    page.push_back(*id);
  }
  // The ids keep the statement's order, which read_icons_by_id keeps in its result.
  return read_icons_by_id(db, page, sets);
}

}  // namespace kemrit::store
