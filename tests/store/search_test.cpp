#include "store/search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/search_fixture.h"
#include "store/search_fuzzy.h"

namespace kemrit::store {
namespace {

using testing::item_keys;
using testing::raw_sql;
using testing::TempDir;
using testing::write_fixture;
using Keys = std::vector<std::string>;

// Three sets; "gone" is removed. Names are chosen so that each ordering rule
// changes the order it is tested for.
const std::vector<testing::FixtureIcon> kIcons = {
    {"alpha", "home"},
    {"alpha", "home-outline"},
    {"alpha", "outline-home"},
    {"alpha", "house", "fill"},
    {"alpha", "smart-home"},
    {"alpha", "home-door"},
    {"alpha", "arrow-left"},
    {"alpha", "arrow-left-circle"},
    {"alpha", "Left-Arrow"},
    {"alpha", "arrow-right"},
    {"alpha", "user", "line", 1},
    {"alpha", "user-round"},
    {"alpha", "user-circle"},
    {"alpha", "users"},
    {"alpha", "contact"},
    {"alpha", "account"},
    {"alpha", "user-outline"},
    {"alpha", "log-in"},
    {"alpha", "settings", "fill", 1},
    {"alpha", "seven"},
    {"alpha", "eight"},
    {"beta", "home", "fill", 1},
    {"beta", "arrow-left", "fill"},
    {"beta", "user", "fill"},
    {"beta", "house-door"},
    {"gone", "home"},
    {"gone", "arrow-left"},
};

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    write_fixture(path, kIcons);
    raw_sql(path, "INSERT INTO removed_libraries VALUES('gone')");
  }

  Result<nlohmann::json> search(std::string_view query, std::string_view style = "all",
                                std::optional<std::string> library = std::nullopt, bool favorites = false,
                                std::uint32_t page = 0, std::uint32_t page_size = 48) {
    return testing::search_json(path, {std::string(query), library, favorites, page, std::string(style), page_size});
  }

  TempDir dir;
  const std::string path = dir.file("icons.sqlite");
};

TEST_F(Search, ArgumentChecksInOrder) {
  struct Case {
    std::string query;
    std::string style;
    std::uint32_t page_size;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"home", "all", 0, "Invalid page size"},
      {"home", "all", 601, "Invalid page size"},
      {"home", "bogus", 601, "Invalid page size"},  // page size is checked first
      {"home", "all", 600, ""},
      {"home", "all", 1, ""},
      {"home", "line", 48, ""},
      {"home", "fill", 48, ""},
      {"home", "Line", 48, "Invalid icon style"},
      {"home", "FILL", 48, "Invalid icon style"},
      {"home", "other", 48, "Invalid icon style"},
      {"", "other", 48, "Invalid icon style"},
      {"   ", "", 48, "Invalid icon style"},
      {"!!!", "other", 48, ""},  // no match expression: the early answer wins
      {"?？ 。", "bogus", 48, ""},
  };
  for (const auto& c : cases) {
    auto result = search(c.query, c.style, std::nullopt, false, 0, c.page_size);
    const std::string label = "query '" + c.query + "' style '" + c.style + "' size " + std::to_string(c.page_size);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << label << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << label << ": " << result->dump();
      EXPECT_EQ(result.error(), c.error) << label;
    }
  }
  // The page size is checked before the database is touched.
  auto no_file = run_search(dir.file("missing/icons.sqlite"), {"home", std::nullopt, false, 0, "all", 0});
  ASSERT_FALSE(no_file.has_value());
  EXPECT_EQ(no_file.error(), "Invalid page size");
}

TEST_F(Search, PunctuationOnlyGivesTheEarlyEmptyAnswer) {
  for (const std::string query : {"!!!", "-- ?", "、。！"}) {
    auto result = search(query, "nonsense");
    ASSERT_TRUE(result.has_value()) << query << ": " << result.error();
    ASSERT_EQ(result->size(), 3u) << result->dump();
    EXPECT_TRUE((*result)["elapsedMs"].is_number_float());
    EXPECT_EQ((*result)["items"], nlohmann::json::array());
    EXPECT_EQ((*result)["total"], 0);
    EXPECT_FALSE(result->contains("matchedQuery"));
  }
}

TEST_F(Search, BlankQueryListsEverySetThatIsNotRemovedByNameThenSet) {
  for (const std::string query : {"", "  \t", "\u3000"}) {
    auto result = search(query);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ((*result)["total"], 25);
    EXPECT_EQ((*result)["matchedQuery"], query);  // as given, not trimmed
    const Keys keys = item_keys((*result)["items"]);
    ASSERT_EQ(keys.size(), 25u);
    EXPECT_EQ(Keys(keys.begin(), keys.begin() + 6),
              (Keys{"alpha/Left-Arrow", "alpha/account", "alpha/arrow-left", "beta/arrow-left",
                    "alpha/arrow-left-circle", "alpha/arrow-right"}));
    for (const auto& key : keys) EXPECT_NE(key.substr(0, 5), "gone/");
  }
}

TEST_F(Search, ResultAndItemsAreKeyOrderedObjects) {
  auto result = search("log in");
  ASSERT_TRUE(result.has_value()) << result.error();
  std::string text = result->dump();
  const auto elapsed_end = text.find(',');
  ASSERT_EQ(text.substr(0, 13), R"({"elapsedMs":)");
  EXPECT_EQ(text.substr(elapsed_end),
            R"(,"items":[{"body":"<path/>","favorite":false,"height":24,"id":18,)"
            R"("library":"alpha","libraryName":"Name of alpha","license":"MIT",)"
            R"("licenseUrl":"https://license/alpha","name":"log-in","style":"line","width":24}],)"
            R"("matchedQuery":"log in","total":1})");
}

TEST_F(Search, OrderOfMatches) {
  struct Case {
    std::string query;
    std::string matched;
    Keys expected;  // the whole result, in order
  };
  const Keys arrow_left = {"alpha/arrow-left", "beta/arrow-left", "alpha/Left-Arrow", "alpha/arrow-left-circle"};
  // Preferred names for 首页 (home, house, ...); a styled variant falls 7
  // behind, a name that only holds one as a part falls 1000 behind.
  const Keys home = {"alpha/home",         "beta/home",        "alpha/house",     "alpha/home-outline",
                     "alpha/outline-home", "alpha/smart-home", "alpha/home-door", "beta/house-door"};
  // A business term: the best icon of each concept first (beta/user waits
  // behind the other concepts), then the rest by relevance.
  const Keys customer = {"alpha/contact", "alpha/user", "alpha/user-round",   "alpha/users",
                         "alpha/account", "beta/user",  "alpha/user-outline", "alpha/user-circle"};
  const std::vector<Case> cases = {
      {"arrow left", "arrow left", arrow_left},
      {"Arrow  Left", "Arrow  Left", arrow_left},
      {" ARROW LEFT ", " ARROW LEFT ", arrow_left},
      {"首页", "首页", home},
      {"shouye", "shouye", home},
      {"Shou Ye", "Shou Ye", home},
      {"客户", "客户", customer},
      {"kehu", "kehu", customer},
      // Nothing for the whole sentence: its core term finds the matches.
      {"我想找一个登录图标", "登录", {"alpha/log-in"}},
      // No arrow-up here; the longest known word inside finds the arrows,
      // ranked by its keyword-map words (arrow-right, arrow-left, ...).
      // Left-Arrow holds no preferred name in lower case: last.
      {"向上箭头",
       "箭头",
       {"alpha/arrow-right", "alpha/arrow-left", "beta/arrow-left", "alpha/arrow-left-circle", "alpha/Left-Arrow"}},
      // A misspelling: close vocabulary terms, the query stays as given.
      {"hoem",
       "hoem",
       {"alpha/home", "beta/home", "alpha/home-door", "alpha/smart-home", "alpha/home-outline", "alpha/outline-home"}},
  };
  for (const auto& c : cases) {
    auto result = search(c.query);
    ASSERT_TRUE(result.has_value()) << c.query << ": " << result.error();
    EXPECT_EQ(item_keys((*result)["items"]), c.expected) << c.query;
    EXPECT_EQ((*result)["total"], c.expected.size()) << c.query;
    EXPECT_EQ((*result)["matchedQuery"], c.matched) << c.query;
  }
}

TEST_F(Search, NothingFoundAfterEveryRetry) {
  struct Case {
    std::string query;
    std::string style;
    std::optional<std::string> library;
  };
  const std::vector<Case> cases = {
      {"zzzzqqq", "all", std::nullopt},  // no close term
      {"qx", "all", std::nullopt},       // too short for anything but a prefix
      // A table hit, and so is its core term 箭头; the hit keeps its
      // parentheses, which no vocabulary term is close to.
      {"向上箭头", "line", "beta"},
      {"找个锁", "all", std::nullopt},  // no core term
      {"hoem", "fill", "alpha"},        // close terms found, but not with these filters
  };
  for (const auto& c : cases) {
    auto result = search(c.query, c.style, c.library);
    ASSERT_TRUE(result.has_value()) << c.query << ": " << result.error();
    EXPECT_EQ((*result)["total"], 0) << c.query;
    EXPECT_EQ((*result)["items"], nlohmann::json::array()) << c.query;
    EXPECT_EQ((*result)["matchedQuery"], c.query) << c.query;
  }
}

TEST_F(Search, Filters) {
  struct Case {
    std::string query;
    std::string style;
    std::optional<std::string> library;
    bool favorites;
    Keys expected;
  };
  const std::vector<Case> cases = {
      {"", "all", std::nullopt, true, {"beta/home", "alpha/settings", "alpha/user"}},
      {"", "fill", std::nullopt, false, {"beta/arrow-left", "beta/home", "alpha/house", "alpha/settings", "beta/user"}},
      {"", "line", "beta", false, {"beta/house-door"}},
      {"", "all", "beta", false, {"beta/arrow-left", "beta/home", "beta/house-door", "beta/user"}},
      {"", "all", "", false, {}},  // an empty prefix is a prefix, not "all sets"
      {"home", "fill", std::nullopt, false, {"beta/home"}},
      {"home", "all", "alpha", true, {}},
      {"user", "all", std::nullopt, true, {"alpha/user"}},
      // A removed set never contributes, whatever the filters.
      {"", "all", "gone", false, {}},
      {"home", "all", "gone", false, {}},
  };
  for (const auto& c : cases) {
    auto result = search(c.query, c.style, c.library, c.favorites);
    const std::string label =
        "'" + c.query + "' " + c.style + " " + c.library.value_or("-") + (c.favorites ? " favourites" : "");
    ASSERT_TRUE(result.has_value()) << label << ": " << result.error();
    EXPECT_EQ(item_keys((*result)["items"]), c.expected) << label;
    EXPECT_EQ((*result)["total"], c.expected.size()) << label;
  }
}

TEST_F(Search, Pages) {
  auto all = search("", "all", std::nullopt, false, 0, 600);
  ASSERT_TRUE(all.has_value()) << all.error();
  const Keys keys = item_keys((*all)["items"]);
  ASSERT_EQ(keys.size(), 25u);

  struct Case {
    std::uint32_t page;
    std::uint32_t size;
    std::size_t first;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {0, 10, 0, 10},
      {1, 10, 10, 10},
      {2, 10, 20, 5},
      {3, 10, 25, 0},
      {24, 1, 24, 1},
      {25, 1, 25, 0},
      // page × size beyond 32 bits is still the right (empty) page
      {4294967295u, 600, 25, 0},
      {4294967295u, 1, 25, 0},
  };
  for (const auto& c : cases) {
    auto result = search("", "all", std::nullopt, false, c.page, c.size);
    ASSERT_TRUE(result.has_value()) << c.page << "×" << c.size << ": " << result.error();
    EXPECT_EQ((*result)["total"], 25);
    EXPECT_EQ(item_keys((*result)["items"]), Keys(keys.begin() + static_cast<std::ptrdiff_t>(c.first),
                                                  keys.begin() + static_cast<std::ptrdiff_t>(c.first + c.count)))
        << "page " << c.page << " size " << c.size;
  }
}

TEST_F(Search, AliasLabelsFromVersionEightOn) {
  raw_sql(path,
          "INSERT INTO icon_aliases VALUES('beta','house-door','home'),"
          "('alpha','seven','7%9'),('alpha','eight','7x9'),"
          "('alpha','settings','x_y'),('alpha','account','xzy'),"
          "('gone','arrow-left','home')");
  struct Case {
    std::string query;
    Keys expected;
  };
  const std::vector<Case> with_aliases = {
      // The icon carrying the label comes first, ahead of the exact name.
      {"home",
       {"beta/house-door", "alpha/home", "beta/home", "alpha/home-door", "alpha/smart-home", "alpha/home-outline",
        "alpha/outline-home"}},
      {"HOME ",
       {"beta/house-door", "alpha/home", "beta/home", "alpha/home-door", "alpha/smart-home", "alpha/home-outline",
        "alpha/outline-home"}},
      // % and _ are literal: 7x9 and xzy stay out.
      {"7%9", {"alpha/seven"}},
      {"x_y", {"alpha/settings"}},
      {"%", {}},  // no match expression at all: the early answer
  };
  const std::vector<Case> without_aliases = {
      {"home",
       {"alpha/home", "beta/home", "alpha/home-door", "alpha/smart-home", "alpha/home-outline", "alpha/outline-home"}},
      {"7%9", {}},
      {"x_y", {}},
  };
  for (int version : {9, 8, 7, 4}) {
    raw_sql(path, "PRAGMA user_version=" + std::to_string(version));
    for (const auto& c : version >= 8 ? with_aliases : without_aliases) {
      auto result = search(c.query);
      ASSERT_TRUE(result.has_value()) << c.query << ": " << result.error();
      EXPECT_EQ(item_keys((*result)["items"]), c.expected) << c.query << " at version " << version;
      EXPECT_EQ((*result)["total"], c.expected.size()) << c.query << " at version " << version;
    }
  }
}

TEST_F(Search, QueryTextIsNeverSql) {
  raw_sql(path, "INSERT INTO icon_aliases VALUES('alpha','eight','it''s \"x\"')");
  for (const std::string query : {"'; DROP TABLE icons; --", "\" OR 1=1 --", "it's \"x\"", "home\" OR \"user",
                                  "NEAR(home user)", "home*", "a) OR (b"}) {
    auto result = search(query);
    ASSERT_TRUE(result.has_value()) << query << ": " << result.error();
  }
  auto quoted = search("it's \"x\"");
  EXPECT_EQ(item_keys((*quoted)["items"]), Keys{"alpha/eight"});
  EXPECT_EQ(testing::query_text(path, "SELECT count(*) FROM icons"), "27\n");
}

TEST_F(Search, DatabaseErrorsComeBackAsText) {
  auto missing = run_search(dir.file("none.sqlite"), {"home", std::nullopt, false, 0, "all", 48});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "unable to open database file");

  raw_sql(path, "DROP TABLE icons_vocab");
  auto fuzzy = search("hoem");
  ASSERT_FALSE(fuzzy.has_value());
  EXPECT_EQ(fuzzy.error(), "no such table: icons_vocab");
  // A search that needs no fallback does not touch the vocabulary.
  EXPECT_TRUE(search("home").has_value());

  raw_sql(path, "DROP TABLE icon_aliases");
  auto aliases = search("home");
  ASSERT_FALSE(aliases.has_value());
  EXPECT_EQ(aliases.error(), "no such table: icon_aliases");
  raw_sql(path, "PRAGMA user_version=7");
  EXPECT_TRUE(search("home").has_value());
}

TEST_F(Search, SearchJobAnswersAsRunSearch) {
  auto job = search_job(path, {"首页", std::nullopt, false, 0, "all", 3});
  auto direct = search("首页", "all", std::nullopt, false, 0, 3);
  ASSERT_TRUE(job.has_value() && direct.has_value());
  EXPECT_EQ(nlohmann::json(job->items), (*direct)["items"]);
  EXPECT_EQ(job->total, 8);
  EXPECT_EQ(search_job(path, {"x", std::nullopt, false, 0, "all", 0}).error(), "Invalid page size");
}

// The fallback on its own: close terms per word of the query.
TEST_F(Search, FuzzyVocabularyExpressions) {
  raw_sql(path,
          "INSERT INTO icons_fts(rowid,name,keywords) VALUES"
          "(100,'setting settle settings', ''),(101,'hmoe hme homes homer', ''),"
          "(102,'circle cirlce circel', '')");
  auto db = open_search_db(path);
  ASSERT_TRUE(db.has_value());
  struct Case {
    std::string query;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      // One swap or one substitution (score 2) after prefixes (score 0).
      {"hoem", R"(("home"))"},
      {"hmoe", R"(("hmoe" OR "hme" OR "home"))"},  // hme: one letter less
      {"circel", R"(("circel" OR "circle"))"},     // cirlce: three letters differ
      // One letter more; two more (settings) is too far.
      {"settng", R"(("setting"))"},
      // Up to three letters: prefixes, and containment from three on.
      {"ho", R"(("home" OR "homer" OR "homes" OR "house"))"},
      {"ome", R"(("home" OR "homer" OR "homes"))"},
      // Every word must find something.
      {"hoem circel", R"(("home") AND ("circel" OR "circle"))"},
      {"hoem zzzzzz", std::nullopt},
      // A table hit keeps its parentheses and so finds nothing.
      {"向左箭头", std::nullopt},
      {"!!!", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto expression = fuzzy_vocab_query(db->get(), c.query);
    ASSERT_TRUE(expression.has_value()) << c.query << ": " << expression.error();
    EXPECT_EQ(*expression, c.expected) << c.query;
  }
}

}  // namespace
}  // namespace kemrit::store
