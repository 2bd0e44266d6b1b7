/*
 * Strips style words from icon names to get a concept key, and scores names against a list of
 * preferred names; both are exposed to SQL as icon_concept and icon_relevance. ranking_for turns a
 * matched query into preferred names and a business flag through the Chinese lookup tables.
 * register_ranking installs only the functions that the Ranking needs. similar_icons_job reuses
 * the same pieces: it reads one icon and builds a name list from its concept and the first
 * similar-icon group holding it. It then registers icon_relevance with that list and runs a
 * full-text query ordered by it.
 */
#include "store/ranking.h"

#include <algorithm>
#include <array>

#include "chinese/expand.h"
#include "common/text.h"
#include "store/db.h"
#include "store/icon_item.h"

namespace kemrit::store {

namespace {

// Both lists hold outline and twotone, so a name can lose one at each end: outline-home-outline
// becomes home.
constexpr std::array<std::string_view, 5> kLeadingStyleWords = {"baseline", "outline", "round", "sharp", "twotone"};
constexpr std::array<std::string_view, 9> kTrailingStyleSuffixes = {"outline", "outlined", "fill",    "filled", "solid",
                                                                    "regular", "line",     "twotone", "duotone"};

// Names that mean the same picture across sets; a concept uses the first row
// that lists it, and only that row.
const std::vector<std::vector<std::string_view>>& similar_icon_groups() {
  // Built once on first call from string literals, so views taken from a group stay valid for the
  // whole run.
  static const std::vector<std::vector<std::string_view>> groups = {
      {"check", "checkmark", "tick", "done"},
      {"circle-check", "check-circle", "checkmark-circle"},
      {"crown", "crown-simple", "tiara"},
      {"diamond", "gem", "jewel"},
      {"receipt", "receipt-text", "invoice", "file-invoice"},
      {"checklist", "list-check", "list-todo"},
      {"leaderboard", "podium", "ranking"},
      {"search", "magnify", "magnifying-glass"},
      {"house", "home"},
      {"user", "user-round", "person", "account"},
      {"trash", "trash-2", "trash-can", "delete"},
  };
  return groups;
}

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// True when "-" + concept + "-" contains "-" + part + "-", without building
// either text: some occurrence of `part` sits between hyphens or the ends.
bool has_hyphen_part(std::string_view concept_text, std::string_view part) {
  // Every occurrence is tried, not only the first. For the concept around-round and the part
  // round, the hit at 1 has 'a' before it and fails. The next hit, at 7, has '-' before it and the
  // end after it, so the result is true.
  for (std::size_t pos = concept_text.find(part); pos != std::string_view::npos;
       pos = concept_text.find(part, pos + 1)) {
    const std::size_t end = pos + part.size();
    const bool left = pos == 0 || concept_text[pos - 1] == '-';
    const bool right = end == concept_text.size() || concept_text[end] == '-';
    if (left && right) return true;
  }
  return false;
}

template <class Names>
std::int64_t relevance(std::string_view name, const Names& preferred) {
  const std::string_view concept_text = icon_concept_key(name);
  // base is 7 exactly when icon_concept_key stripped something, since the concept is then shorter
  // than the name. With preferred {home, house}: home scores 0, outline-home 7, house 3,
  // house-filled 10, home-heart-alt 1000 (home as a hyphen part) and bell 2000.
  const std::int64_t base = concept_text.size() == name.size() ? 0 : 7;
  for (std::size_t k = 0; k < preferred.size(); ++k) {
    if (concept_text == preferred[k]) return base + 3 * static_cast<std::int64_t>(k);
  }
  // The exact-match loop finishes before this one starts. With preferred {home, home-alt}, the
  // name home-alt scores 3 as an exact match at position 1, not 1000 as a part match of home.
  for (std::size_t k = 0; k < preferred.size(); ++k) {
    if (has_hyphen_part(concept_text, preferred[k])) {
      return base + 3 * static_cast<std::int64_t>(k) + 1000;
    }
  }
  // This value ignores base, so styled and plain names that match nothing tie.
  return 2000;
}

// The single argument as UTF-8 text, or none after failing the statement.
std::optional<std::string_view> text_argument(sqlite3_context* context, sqlite3_value* value, const char* function) {
  // Checking the type first keeps SQLite from converting numbers or blobs to text; a NULL argument
  // is refused here too.
  if (sqlite3_value_type(value) != SQLITE_TEXT) {
    sqlite3_result_error(context, (std::string(function) + "() needs a text argument").c_str(), -1);
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
  // The value is already known to be text, so a null pointer here is treated as a failed
  // allocation and reported as out of memory.
  if (!data) {
    sqlite3_result_error_nomem(context);
    return std::nullopt;
  }
  // The byte count is read after sqlite3_value_text, so it measures the UTF-8 text just obtained.
  const std::string_view text(data, static_cast<std::size_t>(sqlite3_value_bytes(value)));
  if (!text::is_valid_utf8(text)) {
    sqlite3_result_error(context, (std::string(function) + "() needs valid UTF-8 text").c_str(), -1);
    return std::nullopt;
  }
  return text;
}

void icon_concept_function(sqlite3_context* context, int, sqlite3_value** args) {
  const auto name = text_argument(context, args[0], "icon_concept");
  if (!name) return;
  const std::string_view concept_text = icon_concept_key(*name);
  // The concept is a view into the argument's own text, so SQLITE_TRANSIENT makes SQLite copy it
  // before the argument can go away.
  sqlite3_result_text64(context, concept_text.data(), concept_text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void icon_relevance_function(sqlite3_context* context, int, sqlite3_value** args) {
  const auto name = text_argument(context, args[0], "icon_relevance");
  if (!name) return;
  // The user data is the vector that register_icon_relevance allocated for this registration.
  const auto* preferred = static_cast<const std::vector<std::string>*>(sqlite3_user_data(context));
  sqlite3_result_int64(context, relevance(*name, *preferred));
}

void free_preferred(void* state) { delete static_cast<std::vector<std::string>*>(state); }

constexpr const char* kSimilarIconSql =
    "SELECT library,name,style FROM icons WHERE id=? AND library NOT IN (SELECT prefix FROM "
    "removed_libraries)";

// name : "..." restricts a phrase to the name column; no prefix match, so
// house does not also find household.
std::string name_phrase(std::string_view name) {
  // For example, magnifying-glass becomes name : "magnifying glass". A quote inside a name is
  // doubled so that it cannot end the phrase early.
  std::string out = "name : \"";
  for (char ch : name) {
    if (ch == '-') {
      out += ' ';
    } else if (ch == '"') {
      out += "\"\"";
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::int64_t icon_relevance_value(std::string_view name, const std::vector<std::string_view>& preferred) {
  return relevance(name, preferred);
}

std::string_view icon_concept_key(std::string_view name) {
  std::string_view rest = name;
  // Only the text before the first hyphen can be a leading style word. outline stays outline,
  // while round-outline loses round and keeps outline, which no longer has a hyphen before it.
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    if (is_one_of(kLeadingStyleWords, rest.substr(0, dash))) rest.remove_prefix(dash + 1);
  }
  // This runs on what the leading check left, so outline-home-filled becomes home-filled and then
  // home, and sharp- becomes the empty view.
  if (const auto dash = rest.rfind('-'); dash != std::string_view::npos) {
    if (is_one_of(kTrailingStyleSuffixes, rest.substr(dash + 1))) rest = rest.substr(0, dash);
  }
  return rest;
}

Result<void> register_icon_concept(sqlite3* db) {
  if (sqlite3_create_function_v2(db, "icon_concept", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                 icon_concept_function, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(error_text(db));
  }
  return {};
}

Result<void> register_icon_relevance(sqlite3* db, const std::vector<std::string_view>& preferred) {
  // The names are copied into owned strings, so the caller's views need not outlive this call.
  auto* state = new std::vector<std::string>(preferred.begin(), preferred.end());
  // From here the connection owns the state: SQLite calls free_preferred
  // when the function is replaced or the connection closes, and also when
  // the registration itself fails.
  if (sqlite3_create_function_v2(db, "icon_relevance", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, state,
                                 icon_relevance_function, nullptr, nullptr, free_preferred) != SQLITE_OK) {
    return fail(error_text(db));
  }
  return {};
}

Ranking ranking_for(std::string_view matched) {
  // A word without a pinyin entry is looked up as given. Names from preferred_icon_names win over
  // the keyword map, whose entry is split at white space; with neither, preferred stays empty.
  const std::string_view pinyin_word = chinese::lookup_pinyin(matched).value_or(matched);
  Ranking ranking;
  if (auto names = chinese::preferred_icon_names(pinyin_word)) {
    ranking.preferred = std::move(*names);
  } else if (auto words = chinese::lookup_keyword_map(pinyin_word)) {
    ranking.preferred = text::split_white_space(*words);
  }
  // Only whether business_term_names finds the word matters here, not what it returns.
  ranking.business = chinese::business_term_names(pinyin_word).has_value();
  return ranking;
}

Result<void> register_ranking(sqlite3* db, const Ranking& ranking) {
  // With an empty preferred list no icon_relevance is registered, and icon_concept is registered
  // only when business is set. An order may therefore call only the functions that this Ranking
  // asked for.
  if (!ranking.preferred.empty()) {
    if (auto ok = register_icon_relevance(db, ranking.preferred); !ok) return ok;
  }
  if (ranking.business) return register_icon_concept(db);
  return {};
}

Result<std::vector<IconItem>> similar_icons_job(const std::string& path, std::int64_t id) {
  auto db = open_db(path);
  if (!db) return fail(db.error());

  // The removed-set filter makes an icon of a removed set read as no row, the same as an unknown
  // id, and both get the empty answer below.
  auto icon = prepare_bound(db->get(), kSimilarIconSql, {id});
  if (!icon) return fail(icon.error());
  auto row = read_single_row<std::string, std::string, std::string>(icon->get());
  if (!row) return fail(row.error());
  if (!*row) return std::vector<IconItem>();
  auto& [library, name, style] = **row;

  // Held as a std::string because names keeps a view into it until register_icon_relevance copies
  // the list.
  const std::string concept_text(icon_concept_key(name));
  // The icon's own concept comes first, at position 0, which is the best relevance. Then the first
  // group holding it adds its other names in group order; for example, home finds {house, home},
  // and names becomes {home, house}.
  std::vector<std::string_view> names = {concept_text};
  for (const auto& group : similar_icon_groups()) {
    if (std::find(group.begin(), group.end(), concept_text) == group.end()) continue;
    for (auto other : group) {
      if (other != concept_text) names.push_back(other);
    }
    break;
  }

  // For names {home, house} the match text is name : "home" OR name : "house".
  std::string match;
  for (auto listed : names) {
    if (!match.empty()) match += " OR ";
    match += name_phrase(listed);
  }
  if (auto ok = register_icon_relevance(db->get(), names); !ok) return fail(ok.error());

  // Ordered first by names scoring under 1000 (the concept or a styled variant) before part
  // matches. Then come icons in the source icon's style, then relevance, then icons from other
  // sets before its own set, then shorter and alphabetical names.
  const std::string sql = "SELECT " + std::string(kIconColumns) +
                          " FROM icons i JOIN libraries l ON l.prefix=i.library\n"
                          "        WHERE i.id != ? AND i.library NOT IN (SELECT prefix FROM removed_libraries)\n"
                          "        AND i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ?)\n"
                          "        ORDER BY (icon_relevance(i.name) >= 1000), (i.style=?) DESC, "
                          "icon_relevance(i.name),\n"
                          "        (i.library=?) ASC, length(i.name), i.name, i.library LIMIT 12";
  // The four values bind to the placeholders in textual order: the excluded id, the match text,
  // the style and the library.
  return query_icon_rows(
      db->get(), sql,
      {SqlValue(id), SqlValue(std::move(match)), SqlValue(std::move(style)), SqlValue(std::move(library))});
}

}  // namespace kemrit::store
