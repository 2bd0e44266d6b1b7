// The search by its statements over the tables every copy of the schema has:
// a count, the retries of a query that found nothing, the order and one page.
#include <string>
#include <utility>
#include <vector>

#include "chinese/expand.h"
#include "common/text.h"
#include "store/icon_item.h"
#include "store/ranking.h"
#include "store/search_fuzzy.h"
#include "store/search_page.h"
#include "store/search_parts.h"

namespace kemrit::store {

namespace {

constexpr std::string_view kTextMatch = "i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ?)";
constexpr std::string_view kTextOrAliasMatch =
    "i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ? UNION SELECT matched.id FROM "
    "icon_aliases a JOIN icons matched ON matched.library=a.library AND matched.name=a.name WHERE "
    "a.label=? OR a.label LIKE ? ESCAPE '\\')";

// For a business term: the best icon of each concept first, so the page opens
// with one receipt, one invoice ... instead of ten variants of the first.
constexpr std::string_view kConceptFirst =
    "(icon_relevance(i.name) < 1000 AND ROW_NUMBER() OVER (\n"
    "       PARTITION BY icon_concept(i.name)\n"
    "       ORDER BY icon_relevance(i.name), length(i.name), i.name, i.library\n"
    "    ) = 1) DESC,";
static_assert(kConceptFirst.size() == 186);
constexpr std::string_view kAliasFirst =
    "EXISTS (SELECT 1 FROM icon_aliases a WHERE a.label=? AND a.library=i.library AND "
    "a.name=i.name) DESC,";

Result<std::int64_t> count_matches(sqlite3_stmt* stmt, const std::vector<SqlValue>& params) {
  sqlite3_reset(stmt);
  if (auto ok = bind_all(stmt, params); !ok) return fail(ok.error());
  auto row = read_single_row<std::int64_t>(stmt);
  if (!row) return fail(row.error());
  if (!*row) return fail("Query returned no rows");
  return std::get<0>(**row);
}

// The page in two steps with the same rows and order as the one statement
// "SELECT <icon columns> FROM icons i JOIN libraries l ON l.prefix=i.library
// <where> ORDER BY <order> LIMIT ? OFFSET ?": first the ids, sorting only the
// ordering keys, then the columns of those ids. Sorting whole rows would carry
// every match's SVG body through the sorter (and the window of the concept
// ranking); the order is total (it ends in name and set prefix, which are
// unique together), so the ids fix the page exactly.
Result<std::vector<IconItem>> read_page(sqlite3* db, const std::string& where, const std::string& order,
                                        const std::vector<SqlValue>& params) {
  return read_listed_icons(db,
                           "SELECT i.id FROM icons i JOIN libraries l ON l.prefix=i.library" + where + " ORDER BY " +
                               order + " LIMIT ? OFFSET ?",
                           params);
}

}  // namespace

Result<SearchOutcome> search_by_statements(sqlite3* db, const PreparedSearch& request) {
  std::vector<std::string_view> conditions = {kNotRemoved};
  std::vector<SqlValue> params;
  if (!request.expression.empty()) {
    params.emplace_back(request.expression);
    if (request.aliases) {
      conditions.push_back(kTextOrAliasMatch);
      params.emplace_back(request.lq);
      params.emplace_back(request.like);
    } else {
      conditions.push_back(kTextMatch);
    }
  }
  if (request.style) {
    conditions.push_back("i.style=?");
    params.emplace_back(*request.style);
  }
  if (*request.library) {
    conditions.push_back("i.library=?");
    params.emplace_back(**request.library);
  }
  if (request.favorites) conditions.push_back("i.favorite=1");
  const std::string where = " WHERE " + text::join(conditions, " AND ");

  auto count = prepare(db, "SELECT count(*) FROM icons i" + where);
  if (!count) return fail(count.error());
  auto total = count_matches(count->get(), params);
  if (!total) return fail(total.error());

  // Nothing found: retry a Chinese query with its core term (twice at most,
  // each time shortening the last try), then with close vocabulary terms.
  std::string matched(request.query);
  if (*total == 0 && text::has_cjk(request.query)) {
    std::string current(request.query);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto core = chinese::normalize_chinese_query(current);
      if (!core) break;
      std::string core_expression = chinese::expand_chinese_query(*core);
      if (core_expression.empty()) break;
      params.front() = std::move(core_expression);
      total = count_matches(count->get(), params);
      if (!total) return fail(total.error());
      current = std::move(*core);
      if (*total > 0) {
        matched = current;
        break;
      }
    }
  }
  if (*total == 0 && !request.trimmed.empty()) {
    auto fuzzy = fuzzy_vocab_query(db, request.query);
    if (!fuzzy) return fail(fuzzy.error());
    if (*fuzzy) {
      params.front() = std::move(**fuzzy);
      total = count_matches(count->get(), params);
      if (!total) return fail(total.error());
    }
  }
  count = Stmt();

  std::string order;
  if (request.trimmed.empty()) {
    order = "i.name,i.library";
  } else {
    const Ranking ranking = ranking_for(matched);
    if (auto ok = register_ranking(db, ranking); !ok) return fail(ok.error());
    const std::string_view concept_first = ranking.business ? kConceptFirst : "";
    const std::string_view relevance = ranking.preferred.empty() ? "" : "icon_relevance(i.name),";
    std::string_view alias_first;
    if (request.aliases) {
      params.emplace_back(request.lq);
      alias_first = kAliasFirst;
    }
    params.emplace_back(request.exact);
    order = std::string(concept_first) + std::string(alias_first) + "(i.name=?) DESC," + std::string(relevance) +
            "length(i.name),i.name,i.library";
  }

  params.emplace_back(static_cast<std::int64_t>(request.page_size));
  params.emplace_back(request.offset());
  auto items = read_page(db, where, order, params);
  if (!items) return fail(items.error());
  return SearchOutcome{std::move(*items), *total, std::move(matched)};
}

}  // namespace kemrit::store
