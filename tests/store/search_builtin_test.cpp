// The search over the six built-in icon sets, as a new installation has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "chinese/expand.h"
#include "chinese/tables.h"
#include "common/text.h"
#include "store/db.h"
#include "store/icon_item.h"
#include "store/install.h"
#include "store/libraries.h"
#include "store/ranking.h"
#include "store/search.h"
#include "store/search_fixture.h"

namespace kemrit::store {
namespace {

using testing::expect_every_way_as_one_statement;
using testing::item_keys;
using testing::query_text;
using testing::raw_sql;
using testing::reference_page;
using testing::SearchCase;
using testing::seeded_db;
using testing::TempDir;
using Keys = std::vector<std::string>;

constexpr int kBuiltinIcons = 25635;

class BuiltinSearch : public ::testing::Test {
 protected:
  static Result<nlohmann::json> search(const std::string& path, std::string_view query, std::string_view style = "all",
                                       std::optional<std::string> library = std::nullopt, bool favorites = false,
                                       std::uint32_t page = 0, std::uint32_t page_size = 48) {
    return testing::search_json(path, {std::string(query), library, favorites, page, std::string(style), page_size});
  }
  static Result<nlohmann::json> search(std::string_view query, std::uint32_t page_size = 48) {
    return search(seeded_db(), query, "all", std::nullopt, false, 0, page_size);
  }

  // A writable copy of the seeded file.
  std::string copy() {
    const std::string path = dir.file("copy.sqlite");
    std::filesystem::copy_file(seeded_db(), path);
    return path;
  }

  TempDir dir;
};

TEST_F(BuiltinSearch, BlankQueryListsAllSetsByNameThenSet) {
  auto result = search("", 600);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ((*result)["total"], kBuiltinIcons);
  EXPECT_EQ((*result)["matchedQuery"], "");
  std::string expected;
  for (const auto& key : item_keys((*result)["items"])) expected += key + "\n";
  EXPECT_EQ(expected, query_text(seeded_db(),
                                 "SELECT library||'/'||name FROM icons ORDER BY name,library "
                                 "LIMIT 600"));

  // Filters and a page far past the end, against counts read directly.
  struct Case {
    std::string style;
    std::optional<std::string> library;
    std::string count_sql;
  };
  const std::vector<Case> cases = {
      {"line", std::nullopt, "SELECT count(*) FROM icons WHERE style='line'"},
      {"fill", std::nullopt, "SELECT count(*) FROM icons WHERE style='fill'"},
      {"all", "lucide", "SELECT count(*) FROM icons WHERE library='lucide'"},
      {"fill", "ic", "SELECT count(*) FROM icons WHERE library='ic' AND style='fill'"},
      {"all", "LUCIDE", "SELECT count(*) FROM icons WHERE library='LUCIDE'"},
  };
  for (const auto& c : cases) {
    auto filtered = search(seeded_db(), "", c.style, c.library);
    ASSERT_TRUE(filtered.has_value()) << filtered.error();
    EXPECT_EQ(std::to_string((*filtered)["total"].get<int>()) + "\n", query_text(seeded_db(), c.count_sql))
        << c.style << " " << c.library.value_or("-");
    for (const auto& item : (*filtered)["items"]) {
      if (c.style != "all") {
        EXPECT_EQ(item["style"], c.style);
      }
      if (c.library) {
        EXPECT_EQ(item["library"], *c.library);
      }
    }
  }
  auto far = search(seeded_db(), "", "all", std::nullopt, false, 4294967295u, 600);
  ASSERT_TRUE(far.has_value()) << far.error();
  EXPECT_EQ((*far)["total"], kBuiltinIcons);
  EXPECT_EQ((*far)["items"], nlohmann::json::array());
}

TEST_F(BuiltinSearch, RankingOfTypicalQueries) {
  struct Case {
    std::vector<std::string> queries;  // each gives the same page
    std::string matched;               // empty: the query as given
    int total;
    Keys first;  // the page starts with these
  };
  const std::vector<Case> cases = {
      // The exact name first, however the words are typed.
      {{"arrow left", "Arrow  Left", "ARROW LEFT"},
       "",
       163,
       {"lucide/arrow-left", "tabler/arrow-left", "uil/arrow-left", "tabler/arrows-left"}},
      // Preferred names: home, then house, home-2, then styled variants.
      {{"首页", "shouye", "Shou Ye"},
       "",
       139,
       {"ic/home", "lucide/home", "tabler/home", "uil/home", "lucide/house", "tabler/home-2", "eva/home-fill",
        "ic/round-home"}},
      // A business term: one icon per concept first (tabler/user, the second
      // user, only after them).
      {{"客户", "kehu"},
       "",
       400,
       {"lucide/contact", "tabler/address-book", "lucide/user", "lucide/user-round", "lucide/users", "lucide/id-card",
        "ic/person", "mingcute/profile-fill", "tabler/user"}},
      // Filler words around a core term.
      {{"我想找一个登录图标", "帮我找登录的图标"}, "登录", 21, {"lucide/log-in", "tabler/login", "eva/log-in-fill"}},
      // A misspelling finds home through the vocabulary.
      {{"hoem"}, "", 117, {"ic/home", "lucide/home", "tabler/home", "uil/home", "tabler/home-2"}},
  };
  for (const auto& c : cases) {
    Keys reference;
    for (const auto& query : c.queries) {
      auto result = search(query);
      ASSERT_TRUE(result.has_value()) << query << ": " << result.error();
      EXPECT_EQ((*result)["total"], c.total) << query;
      EXPECT_EQ((*result)["matchedQuery"], c.matched.empty() ? query : c.matched) << query;
      const Keys keys = item_keys((*result)["items"]);
      ASSERT_GE(keys.size(), c.first.size()) << query;
      EXPECT_EQ(Keys(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first) << query;
      if (reference.empty()) {
        reference = keys;
      } else {
        EXPECT_EQ(keys, reference) << query << " differs from " << c.queries.front();
      }
    }
  }
}

// Pages of any size cut the same order: no icon lost or repeated at a border.
TEST_F(BuiltinSearch, PagesTileTheWholeResult) {
  for (const std::string query : {"arrow", "用户", "a"}) {
    auto whole = search(query, 600);
    ASSERT_TRUE(whole.has_value()) << whole.error();
    const int total = (*whole)["total"];
    ASSERT_GT(total, 100) << query;
    Keys all;
    for (std::uint32_t page = 0; all.size() < 600 && page < 100; ++page) {
      auto part = search(seeded_db(), query, "all", std::nullopt, false, page, 48);
      ASSERT_TRUE(part.has_value()) << part.error();
      EXPECT_EQ((*part)["total"], total);
      const Keys keys = item_keys((*part)["items"]);
      if (keys.empty()) break;
      all.insert(all.end(), keys.begin(), keys.end());
    }
    const Keys first = item_keys((*whole)["items"]);
    all.resize(std::min(all.size(), first.size()));
    EXPECT_EQ(all, first) << query;
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size()) << query;
  }
}

// Every word that the ranking tables know should find icons of the built-in
// sets: a word the search prefers names for but cannot match is a gap in the
// keyword map.
TEST_F(BuiltinSearch, EveryWordOfTheRankingTablesFindsIcons) {
  std::vector<std::string_view> words;
  for (const auto& row : chinese::preferred_names()) {
    words.insert(words.end(), row.query_words.begin(), row.query_words.end());
  }
  for (const auto& group : chinese::business_groups()) {
    words.insert(words.end(), group.words.begin(), group.words.end());
  }
  for (const auto& row : chinese::pinyin_table()) {
    words.push_back(row.key);
    words.push_back(row.word);
  }
  std::vector<std::string> empty;
  for (auto word : words) {
    auto result = search(word, 1);
    ASSERT_TRUE(result.has_value()) << word << ": " << result.error();
    if ((*result)["total"].get<std::int64_t>() == 0) empty.emplace_back(word);
  }
  EXPECT_TRUE(empty.empty()) << "words that find nothing: " << ::testing::PrintToString(empty);
}

// Every way of answering against the one statement: the pass through the
// search's own indexes (ranked in memory), its fallback, and the statements.
TEST_F(BuiltinSearch, SamePagesAsTheOneStatementSearch) {
  const std::string path = copy();
  // Labels (one equal to a query, so that alias matches lead the order), a
  // favourite every 40th icon, a removed set and icons whose set has no
  // libraries row (counted, never listed) give every clause something to do.
  raw_sql(path,
          "UPDATE icons SET favorite=1 WHERE id % 40 = 0;"
          "INSERT INTO icon_aliases SELECT library,name,'my user' FROM icons WHERE name "
          "LIKE 'circle%' AND library='lucide';"
          "INSERT INTO icon_aliases SELECT library,name,'50%_off' FROM icons WHERE name='tag';"
          "INSERT INTO icon_aliases SELECT library,name,'home' FROM icons WHERE name LIKE 'building%';"
          "INSERT INTO removed_libraries VALUES('uil'),('never-installed');"
          "DELETE FROM libraries WHERE prefix='eva'");
  std::vector<SearchCase> cases;
  for (const std::string query : {"",
                                  "   ",
                                  "a",
                                  "s",
                                  "home",
                                  "arrow left",
                                  "Arrow  Left",
                                  "首页",
                                  "shouye",
                                  "客户",
                                  "kehu",
                                  "开单",
                                  "会员",
                                  "我想找一个登录图标",
                                  "向上箭头",
                                  "hoem",
                                  "setings",
                                  "calender",
                                  "zzzqqq",
                                  "my user",
                                  "user",
                                  "50%_off",
                                  "用户管理",
                                  "微信支付宝",
                                  "!!!",
                                  "settings user home file cloud star heart bell lock mail a b",
                                  "arow hoem uesr setings serach fiel clodu stra haert bel lokc maill"}) {
    cases.push_back({query, "all", std::nullopt, false, 0, 48});
    cases.push_back({query, "line", std::nullopt, false, 1, 30});
    cases.push_back({query, "fill", "ic", false, 0, 600});
    cases.push_back({query, "all", std::nullopt, true, 0, 100});
    cases.push_back({query, "all", "lucide", false, 2, 7});
    cases.push_back({query, "line", std::nullopt, true, 0, 48});
    cases.push_back({query, "all", "eva", false, 0, 48});  // no libraries row
    cases.push_back({query, "all", std::nullopt, false, 4294967295u, 600});
    cases.push_back({query, "all", std::nullopt, false, 57, 1});
  }
  for (int version : {9, 7}) {
    raw_sql(path, "PRAGMA user_version=" + std::to_string(version));
    for (const auto& c : cases) {
      expect_every_way_as_one_statement(path, c, c.label() + " version " + std::to_string(version));
    }
  }
}

TEST_F(BuiltinSearch, AliasesRemovedSetsAndFavourites) {
  const std::string path = copy();
  // eva/home-outline gets the label "casa"; tabler goes to the trash;
  // lucide/home becomes a favourite.
  const auto id = [&](const std::string& library, const std::string& name) {
    return std::stoll(query_text(path, "SELECT id FROM icons WHERE library='" + library + "' AND name='" + name + "'"));
  };
  ASSERT_TRUE(set_icon_aliases_job(path, id("eva", "home-outline"), {"casa"}).has_value());
  ASSERT_TRUE(remove_library_job(path, "tabler").has_value());
  ASSERT_TRUE(favorite_job(path, id("lucide", "home"), true).has_value());

  auto casa = search(path, "casa");
  ASSERT_TRUE(casa.has_value()) << casa.error();
  EXPECT_EQ(item_keys((*casa)["items"]), Keys{"eva/home-outline"});
  // The labelled icon leads a query whose words find others too.
  ASSERT_TRUE(set_icon_aliases_job(path, id("eva", "home-outline"), {"casa", "home"}).has_value());
  auto home = search(path, "home");
  ASSERT_TRUE(home.has_value()) << home.error();
  EXPECT_EQ(item_keys((*home)["items"]).front(), "eva/home-outline");

  auto blank = search(path, "");
  EXPECT_EQ((*blank)["total"], kBuiltinIcons - 6462);
  auto removed = search(path, "", "all", "tabler");
  EXPECT_EQ((*removed)["total"], 0);
  auto favourites = search(path, "首页", "all", std::nullopt, true);
  EXPECT_EQ(item_keys((*favourites)["items"]), Keys{"lucide/home"});

  // Below version 8 the labels are not looked at.
  raw_sql(path, "PRAGMA user_version=7");
  auto old = search(path, "home");
  ASSERT_TRUE(old.has_value()) << old.error();
  EXPECT_EQ(item_keys((*old)["items"]).front(), "ic/home");
  auto old_label = search(path, "casa");
  ASSERT_TRUE(old_label.has_value()) << old_label.error();
  for (const auto& key : item_keys((*old_label)["items"])) EXPECT_NE(key, "eva/home-outline");
}

}  // namespace
}  // namespace kemrit::store
