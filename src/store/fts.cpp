/*
 * Turns English icon names into full-text rows that a Chinese query can match. icon_keywords
 * splits a name at its hyphens, looks each word up in an index from English concept words to
 * concept groups, collects those groups' Chinese words, adds the words of any substring rule the
 * name contains, then sorts, deduplicates and joins them. rebuild_icon_fts reads icons, of one
 * library or all, and inserts one icons_fts row per icon, keyed by the icon id.
 */
#include "store/fts.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "chinese/tables.h"
#include "common/text.h"

namespace kemrit::store {

namespace {

// A compound that the split at hyphens would break apart, so it is matched in the raw name; an
// empty second word means the rule adds only one.
struct SubstringRule {
  std::string_view pattern;
  std::array<std::string_view, 2> words;
};

constexpr std::array<SubstringRule, 5> kSubstringRules{{
    {"log-in", {"登录", {}}},
    {"log-out", {"退出", "登出"}},
    {"sign-in", {"登录", {}}},
    {"sign-out", {"退出", "登出"}},
    {"eye-off", {"隐藏", {}}},
}};

std::string spaced(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '-', ' ');
  return out;
}

// English concept word -> the groups that list it. The keywords are sorted
// and deduplicated in the end, so the order of the groups does not matter.
const std::unordered_map<std::string_view, std::vector<const chinese::ConceptGroup*>>& groups_by_english_word() {
  // Built once, on the first call; the back() check keeps a group from being listed twice under
  // one word when the group names that word more than once, since each group's words are walked in
  // one run.
  static const auto index = [] {
    std::unordered_map<std::string_view, std::vector<const chinese::ConceptGroup*>> map;
    for (const auto& group : chinese::concept_groups()) {
      for (auto word : group.english) {
        auto& list = map[word];
        if (list.empty() || list.back() != &group) list.push_back(&group);
      }
    }
    return map;
  }();
  return index;
}

}  // namespace

std::string icon_keywords(std::string_view name) {
  const std::string spaced_name = spaced(name);
  const auto& index = groups_by_english_word();
  std::vector<std::string_view> keywords;
  for (auto word : text::split_white_space(spaced_name)) {
    const auto found = index.find(word);
    if (found == index.end()) continue;
    for (const auto* group : found->second) {
      keywords.insert(keywords.end(), group->chinese.begin(), group->chinese.end());
    }
  }
  // Tested on the unsplit name: "user-log-in" matches the "log-in" rule even though the split only
  // yields "user", "log" and "in".
  for (const auto& rule : kSubstringRules) {
    if (name.find(rule.pattern) == std::string_view::npos) continue;
    for (auto word : rule.words) {
      if (!word.empty()) keywords.push_back(word);
    }
  }
  std::sort(keywords.begin(), keywords.end());
  keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
  std::string out;
  for (auto word : keywords) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

Result<void> rebuild_icon_fts(sqlite3* db, std::optional<std::string_view> library) {
  // With ?1 bound to NULL the condition holds for every row, so one statement serves both the
  // one-library and the whole-table rebuild.
  auto select = prepare(db, "SELECT id,name FROM icons WHERE (?1 IS NULL OR library=?1)");
  if (!select) return fail(select.error());
  if (auto ok = library ? bind(select->get(), 1, *library) : bind_null(select->get(), 1); !ok) {
    return ok;
  }
  auto insert = prepare(db, "INSERT INTO icons_fts(rowid,name,keywords) VALUES(?1,?2,?3)");
  if (!insert) return fail(insert.error());
  for (;;) {
    auto row = step(select->get());
    if (!row) return fail(row.error());
    if (!*row) return {};
    auto id = column_int(select->get(), 0);
    if (!id) return fail(id.error());
    auto name = column_text(select->get(), 1);
    if (!name) return fail(name.error());
    sqlite3_stmt* ins = insert->get();
    sqlite3_reset(ins);
    if (auto ok = bind(ins, 1, *id); !ok) return ok;
    if (auto ok = bind(ins, 2, std::string_view(spaced(*name))); !ok) return ok;
    if (auto ok = bind(ins, 3, std::string_view(icon_keywords(*name))); !ok) return ok;
    if (auto ok = run(ins); !ok) return ok;
  }
}

}  // namespace kemrit::store
