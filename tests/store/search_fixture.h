#pragma once
// Small icon databases for the search and ranking tests: a current schema,
// sets and icons written as raw rows, and their full-text rows built by the
// product's own rebuild.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <optional>
#include <sstream>

#include "chinese/expand.h"
#include "chinese/tables.h"
#include "common/text.h"
#include "store/db.h"
#include "store/fts.h"
#include "store/icon_item.h"
#include "store/install.h"
#include "store/ranking.h"
#include "store/records_json.h"
#include "store/search.h"
#include "store/search_fuzzy.h"
#include "support/temp_dir.h"

namespace kemrit::testing {

struct FixtureIcon {
  std::string library;
  std::string name;
  std::string style = "line";
  int favorite = 0;
};

inline std::string sql_text(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

// Writes the sets (one libraries row per distinct prefix, "Name of <prefix>")
// and the icons with ids 1, 2, ... in list order, then the full-text rows.
inline void write_fixture(const std::string& path, const std::vector<FixtureIcon>& icons) {
  if (auto ok = store::init_db(path); !ok) throw std::runtime_error(ok.error());
  std::string sql;
  std::vector<std::string> prefixes;
  std::int64_t id = 0;
  for (const auto& icon : icons) {
    if (std::find(prefixes.begin(), prefixes.end(), icon.library) == prefixes.end()) {
      prefixes.push_back(icon.library);
      sql += "INSERT INTO libraries VALUES(" + sql_text(icon.library) + "," + sql_text("Name of " + icon.library) +
             ",'MIT','https://license/" + icon.library + "',0);";
    }
    sql += "INSERT INTO icons(id,library,name,body,width,height,favorite,style) VALUES(" + std::to_string(++id) + "," +
           sql_text(icon.library) + "," + sql_text(icon.name) + ",'<path/>',24,24," + std::to_string(icon.favorite) +
           "," + sql_text(icon.style) + ");";
  }
  raw_sql(path, sql);
  auto db = store::open_db(path);
  if (!db) throw std::runtime_error(db.error());
  if (auto ok = store::rebuild_icon_fts(db->get(), std::nullopt); !ok) {
    throw std::runtime_error(ok.error());
  }
}

// "library/name" of each item, in order: short to compare, easy to read.
inline std::vector<std::string> item_keys(const nlohmann::json& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    out.push_back(item["library"].get<std::string>() + "/" + item["name"].get<std::string>());
  }
  return out;
}

using store::SqlValue;

// The six built-in sets, seeded once per test process and only read
// afterwards; a test that writes works on its own copy.
inline const std::string& seeded_db() {
  struct Seeded {
    TempDir dir;
    std::string path = dir.file("icons.sqlite");
    Seeded() {
      if (auto ok = store::init_db(path); !ok) throw std::runtime_error(ok.error());
      if (auto ok = store::seed_builtin_libraries(path); !ok) throw std::runtime_error(ok.error());
    }
  };
  static const Seeded seeded;
  return seeded.path;
}

// The search written out as one page statement, step by step as the product
// defines it, with none of the shortcuts run_search takes (the ids first, one
// read of the vocabulary): run_search must give the very same page.
inline Result<nlohmann::json> reference_page(const std::string& path, const std::string& query,
                                             const std::optional<std::string>& library, bool favorites,
                                             std::uint32_t page, const std::string& style, std::uint32_t page_size) {
  auto db = store::open_search_db(path);
  if (!db) return fail(db.error());
  const std::string expr = chinese::expand_chinese_query(query);
  if (expr.empty() && !text::trim(query).empty()) {
    return nlohmann::json{{"items", nlohmann::json::array()}, {"total", 0}};
  }
  const std::int64_t uv = *store::schema_version(db->get());
  const std::string lq = text::to_lower(text::trim(query));
  std::string like = "%";
  for (char ch : lq) like += (ch == '\\' || ch == '%' || ch == '_') ? std::string("\\") + ch : std::string(1, ch);
  like += "%";
  std::string where = " WHERE i.library NOT IN (SELECT prefix FROM removed_libraries)";
  std::vector<SqlValue> params;
  if (!expr.empty()) {
    if (uv >= 8) {
      where +=
          " AND i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ? UNION SELECT "
          "matched.id FROM icon_aliases a JOIN icons matched ON matched.library=a.library "
          "AND matched.name=a.name WHERE a.label=? OR a.label LIKE ? ESCAPE '\\')";
      params = {expr, lq, like};
    } else {
      where += " AND i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ?)";
      params = {expr};
    }
  }
  if (style != "all") {
    where += " AND i.style=?";
    params.emplace_back(style);
  }
  if (library) {
    where += " AND i.library=?";
    params.emplace_back(*library);
  }
  if (favorites) where += " AND i.favorite=1";
  const auto count = [&]() -> std::int64_t {
    auto stmt = store::prepare(db->get(), "SELECT count(*) FROM icons i" + where);
    store::bind_all(stmt->get(), params);
    store::step(stmt->get());
    return *store::column_int(stmt->get(), 0);
  };
  std::int64_t total = count();
  std::string matched = query;
  if (total == 0 && query.find_first_of("\xe3\xe4\xe5\xe6\xe7\xe8\xe9") != std::string::npos) {
    std::string cur = query;
    for (int i = 0; i < 2; ++i) {
      auto q2 = chinese::normalize_chinese_query(cur);
      if (!q2) break;
      auto e2 = chinese::expand_chinese_query(*q2);
      if (e2.empty()) break;
      params[0] = e2;
      total = count();
      cur = *q2;
      if (total > 0) {
        matched = *q2;
        break;
      }
    }
  }
  if (total == 0 && !text::trim(query).empty()) {
    auto f = store::fuzzy_vocab_query(db->get(), query);
    if (*f) {
      params[0] = **f;
      total = count();
    }
  }
  std::string order = "i.name,i.library";
  if (!text::trim(query).empty()) {
    std::string exact;
    std::istringstream words(lq);
    for (std::string word; words >> word;) exact += (exact.empty() ? "" : "-") + word;
    const std::string p(chinese::lookup_pinyin(matched).value_or(matched));
    std::vector<std::string_view> preferred;
    if (auto names = chinese::preferred_icon_names(p)) {
      preferred = *names;
    } else if (auto words = chinese::lookup_keyword_map(p)) {
      preferred = chinese::split_words(*words);
    }
    std::string v, r, a;
    if (!preferred.empty()) {
      store::register_icon_relevance(db->get(), preferred);
      v = "icon_relevance(i.name),";
    }
    if (chinese::business_term_names(p)) {
      store::register_icon_concept(db->get());
      r = "(icon_relevance(i.name) < 1000 AND ROW_NUMBER() OVER (\n       PARTITION BY "
          "icon_concept(i.name)\n       ORDER BY icon_relevance(i.name), length(i.name), i.name, "
          "i.library\n    ) = 1) DESC,";
    }
    if (uv >= 8) {
      params.emplace_back(lq);
      a = "EXISTS (SELECT 1 FROM icon_aliases a WHERE a.label=? AND a.library=i.library AND "
          "a.name=i.name) DESC,";
    }
    params.emplace_back(exact);
    order = r + a + "(i.name=?) DESC," + v + "length(i.name),i.name,i.library";
  }
  params.emplace_back(std::int64_t{page_size});
  params.emplace_back(static_cast<std::int64_t>(std::uint64_t{page} * page_size));
  auto items = store::query_icon_rows(db->get(),
                                      "SELECT " + std::string(store::kIconColumns) +
                                          " FROM icons i JOIN libraries l ON l.prefix=i.library" + where +
                                          " ORDER BY " + order + " LIMIT ? OFFSET ?",
                                      params);
  if (!items) return fail(items.error());
  return nlohmann::json{{"items", *items}, {"matchedQuery", matched}, {"total", total}};
}

// The search's answer as the page and the MCP tools write it.
inline Result<nlohmann::json> search_json(const std::string& path, const store::SearchRequest& request) {
  auto result = store::run_search(path, request);
  if (!result) return fail(result.error());
  return nlohmann::json(*result);
}

// One search request of a comparison.
struct SearchCase {
  std::string query;
  std::string style = "all";
  std::optional<std::string> library;
  bool favorites = false;
  std::uint32_t page = 0;
  std::uint32_t size = 48;

  std::string label() const {
    return "'" + query + "' " + style + " " + library.value_or("-") + (favorites ? " favourites" : "") + " page " +
           std::to_string(page) + "×" + std::to_string(size);
  }
};

// The answer of `way` as the comparison sees it: total, matched query, items.
inline Result<nlohmann::json> search_by(store::SearchWay way, const std::string& path, const SearchCase& c) {
  auto result = store::run_search_by(way, path, {c.query, c.library, c.favorites, c.page, c.style, c.size});
  if (!result) return fail(result.error());
  nlohmann::json out = *result;
  out.erase("elapsedMs");
  return out;
}

// Every way of answering (the pass with its fallback, the pass alone, the
// statements alone) gives the one-statement page. `pass_answers` false: the
// pass may decline (the fallback then answers).
inline void expect_every_way_as_one_statement(const std::string& path, const SearchCase& c, const std::string& label,
                                              bool pass_answers = true) {
  auto reference = reference_page(path, c.query, c.library, c.favorites, c.page, c.style, c.size);
  ASSERT_TRUE(reference.has_value()) << label << ": " << reference.error();
  const std::pair<store::SearchWay, const char*> ways[] = {
      {store::SearchWay::any, "run_search"},
      {store::SearchWay::one_pass_only, "one pass"},
      {store::SearchWay::statements_only, "statements"},
  };
  for (const auto& [way, name] : ways) {
    auto result = search_by(way, path, c);
    if (way == store::SearchWay::one_pass_only && !pass_answers && !result) continue;
    ASSERT_TRUE(result.has_value()) << label << " " << name << ": " << result.error();
    EXPECT_EQ((*result)["total"], (*reference)["total"]) << label << " " << name;
    EXPECT_EQ((*result)["matchedQuery"], (*reference)["matchedQuery"]) << label << " " << name;
    EXPECT_EQ(item_keys((*result)["items"]), item_keys((*reference)["items"])) << label << " " << name;
    // Whole items (every column) compared, the keys above shown on failure.
    EXPECT_TRUE((*result)["items"] == (*reference)["items"]) << label << " " << name;
  }
}

}  // namespace kemrit::testing
