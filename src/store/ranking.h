#pragma once
// Ranking that sees through the many names icon sets give one picture (home,
// home-outline, outline-home): the SQL functions icon_concept and
// icon_relevance, which of them a search's order uses, and the similar-icons
// query built on them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "store/icon_item.h"
#include "store/sqlite.h"

namespace kemrit::store {

// `name` without one leading style word ("outline-home") and one trailing
// style suffix ("home-filled"); a part of `name`, possibly empty.
std::string_view icon_concept_key(std::string_view name);

// Registers icon_concept(name) on `db`: deterministic, stateless. A non-text
// argument or text that is not valid UTF-8 fails the running statement.
Result<void> register_icon_concept(sqlite3* db);

// The value icon_relevance gives `name` (valid UTF-8) against `preferred`.
std::int64_t icon_relevance_value(std::string_view name, const std::vector<std::string_view>& preferred);

// Registers icon_relevance(name) on `db`, ranking names against `preferred`
// (best first): 3 × position for the concept itself, 7 more for a styled
// variant, 1000 more when the name only holds a preferred name as a
// hyphen-separated part, 2000 otherwise. Lower ranks first. The connection
// keeps its own copy of the names and frees it when it closes.
Result<void> register_icon_relevance(sqlite3* db, const std::vector<std::string_view>& preferred);

// How a non-blank query orders its matches, worked out from the matched query.
struct Ranking {
  std::vector<std::string_view> preferred;  // icon_relevance's names, best first
  bool business = false;                    // one icon per concept first
};
Ranking ranking_for(std::string_view matched);
// Registers the functions the ranking's order uses on `db`.
Result<void> register_ranking(sqlite3* db, const Ranking& ranking);

// Up to 12 other icons of the same concept or of its similar-icon group; none
// for an unknown id or an icon of a removed set.
Result<std::vector<IconItem>> similar_icons_job(const std::string& path, std::int64_t id);

}  // namespace kemrit::store
