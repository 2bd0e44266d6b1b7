#include "store/fts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "chinese/tables.h"
#include "store/db.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using testing::query_text;
using testing::raw_sql;
using testing::TempDir;

// The Chinese words of the given concept rows (numbered from 1) plus extra
// words, in ascending byte order without repeats: what a name that matches
// exactly those rows must get.
std::string expected_keywords(const std::vector<int>& rows, const std::vector<std::string>& extra) {
  std::set<std::string> words(extra.begin(), extra.end());
  for (int row : rows) {
    for (auto word : chinese::concept_groups().at(static_cast<std::size_t>(row - 1)).chinese) {
      words.emplace(word);
    }
  }
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

TEST(IconKeywords, GivenRowsInByteOrder) {
  // home and house both name rows 70 and 193; 首页, 主页 and 房屋 stand in both.
  EXPECT_EQ(icon_keywords("home"), "主界面 主页 住房 家 家居 房产 房屋 首页");
  EXPECT_EQ(icon_keywords("home-house"), "主界面 主页 住房 家 家居 房产 房屋 首页");
  EXPECT_EQ(icon_keywords("search"), "寻找 找 搜索 搜索一下 搜索框 放大镜 查 查找 查找内容 查询 检索");
}

TEST(IconKeywords, WholeWordsOfTheNameAndSubstringRules) {
  struct Case {
    std::string name;
    std::vector<int> rows;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases = {
      {"user-check", {1, 4, 6, 184, 209}, {}},
      {"users", {2, 185}, {}},  // not the rows of user
      {"magnify", {36}, {}},
      {"arrow-left", {95, 188}, {}},
      {"log-in", {52}, {"登录"}},
      {"sign-in-alt", {156}, {"登录"}},
      {"log-out", {52}, {"退出", "登出"}},
      {"sign-out", {156}, {"退出", "登出"}},
      {"eye-off", {54, 240}, {"隐藏"}},
      {"blog-inbox", {28, 200}, {"登录"}},  // log-in inside longer words
      {"login", {53, 259}, {}},
      {"User", {}, {}},  // case-sensitive
      {"zzz-qqq", {}, {}},
      {"", {}, {}},
      {"--", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(icon_keywords(c.name), expected_keywords(c.rows, c.extra)) << c.name;
  }
}

// Three sets, one of them custom and one removed; two icons match no group.
void write_icons(const std::string& path) {
  raw_sql(path,
          "INSERT INTO icons(id,library,name,body,width,height) VALUES"
          " (1,'lucide','arrow-left','',24,24),"
          " (2,'lucide','zzz-qqq','',24,24),"
          " (3,'tabler','log-in','',24,24),"
          " (4,'custom-mine','home','',24,24),"
          " (5,'gone','eye-off','',24,24),"
          " (6,'lucide','search','',24,24);"
          "INSERT INTO removed_libraries(prefix) VALUES('gone');");
}

// A current database holding those icons and no full-text rows.
class RebuildIconFts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_db(path).has_value());
    write_icons(path);
  }
  TempDir dir;
  const std::string path = dir.file("icons.sqlite");
};

Result<void> rebuild(const std::string& path, std::optional<std::string_view> library) {
  auto db = open_db(path);
  if (!db) return fail(db.error());
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  if (auto ok = rebuild_icon_fts(db->get(), library); !ok) return ok;
  return tx->commit();
}

TEST_F(RebuildIconFts, OneSetGetsSpacedNamesAndKeywords) {
  const auto ok = rebuild(path, "lucide");
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(query_text(path, "SELECT rowid, name, keywords FROM icons_fts ORDER BY rowid"),
            "1|arrow left|" + expected_keywords({95, 188}, {}) +
                "\n"
                "2|zzz qqq|\n"
                "6|search|寻找 找 搜索 搜索一下 搜索框 放大镜 查 查找 查找内容 查询 检索\n");
  // The rows are found by the full-text index as the search queries it.
  EXPECT_EQ(query_text(path, "SELECT rowid FROM icons_fts WHERE icons_fts MATCH '\"arrow left\"*'"), "1\n");
  EXPECT_EQ(query_text(path, "SELECT rowid FROM icons_fts WHERE icons_fts MATCH '\"查找\"*' ORDER BY rowid"), "6\n");
}

TEST_F(RebuildIconFts, AllSetsIncludingCustomAndRemovedOnes) {
  const auto ok = rebuild(path, std::nullopt);
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(query_text(path, "SELECT rowid, name FROM icons_fts ORDER BY rowid"),
            "1|arrow left\n2|zzz qqq\n3|log in\n4|home\n5|eye off\n6|search\n");
  EXPECT_EQ(query_text(path, "SELECT keywords FROM icons_fts WHERE rowid=4"),
            "主界面 主页 住房 家 家居 房产 房屋 首页\n");
  EXPECT_EQ(query_text(path, "SELECT keywords FROM icons_fts WHERE rowid=3"), expected_keywords({52}, {"登录"}) + "\n");
  EXPECT_EQ(query_text(path, "SELECT rowid FROM icons_fts WHERE icons_fts MATCH '\"隐藏\"*'"), "5\n");
}

TEST_F(RebuildIconFts, SetWithoutIconsWritesNothing) {
  ASSERT_TRUE(rebuild(path, "nothing-here").has_value());
  EXPECT_EQ(query_text(path, "SELECT count(*) FROM icons_fts"), "0\n");
}

TEST_F(RebuildIconFts, DatabaseErrorsComeBackAsText) {
  // It only inserts: a row that is already there is a constraint error.
  ASSERT_TRUE(rebuild(path, "tabler").has_value());
  auto again = rebuild(path, "tabler");
  ASSERT_FALSE(again.has_value());
  EXPECT_NE(again.error().find("constraint failed"), std::string::npos) << again.error();

  raw_sql(path, "DROP TABLE icons_vocab; DROP TABLE icons_fts;");
  auto missing = rebuild(path, std::nullopt);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "no such table: icons_fts");
}

}  // namespace
}  // namespace kemrit::store
