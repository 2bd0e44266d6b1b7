#include "store/ranking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/search_fixture.h"

namespace kemrit::store {
namespace {

using testing::item_keys;
using testing::raw_sql;
using testing::TempDir;
using Keys = std::vector<std::string>;

TEST(IconConceptKey, DropsOneStyleWordInFrontAndOneSuffixBehind) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"home-outline", "home"},
      {"outline-home", "home"},
      {"round-home-filled", "home"},
      {"home-alt", "home-alt"},
      {"outline", "outline"},
      {"fill-home", "fill-home"},  // fill is a suffix, not a leading word
      {"round-fill", "fill"},      // the leading word goes first
      {"outline-", ""},
      {"home-outline-fill", "home-outline"},   // only one suffix
      {"sharp-twotone-home", "twotone-home"},  // only one leading word
      {"Outline-home", "Outline-home"},        // case-sensitive
      {"home-Fill", "home-Fill"},
      {"baseline-check-circle-duotone", "check-circle"},
      {"home--line", "home-"},
      {"", ""},
      {"-", "-"},
  };
  for (const auto& [name, concept_text] : cases) {
    EXPECT_EQ(icon_concept_key(name), concept_text) << name;
  }
}

// A connection of its own with the functions registered, evaluating one
// expression per call.
class Functions : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    db.reset(raw);
    ASSERT_TRUE(register_icon_concept(raw).has_value());
  }

  // The value as text, or "error: <message>".
  std::string eval(const std::string& expression) {
    auto stmt = prepare(db.get(), "SELECT " + expression);
    if (!stmt) return "error: " + stmt.error();
    auto row = step(stmt->get());
    if (!row) return "error: " + row.error();
    const auto* text = sqlite3_column_text(stmt->get(), 0);
    return text ? reinterpret_cast<const char*>(text) : "NULL";
  }

  Db db;
};

TEST_F(Functions, RelevanceAgainstPreferredNames) {
  ASSERT_TRUE(register_icon_relevance(db.get(), {"home", "house"}).has_value());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"home", "0"},           {"house", "3"},         {"home-outline", "7"},
      {"outline-house", "10"}, {"home-alt", "1000"},   {"smart-home", "1000"},
      {"house-door", "1003"},  {"settings", "2000"},   {"outline-home-alt", "1007"},
      {"homes", "2000"},       {"my-house-2", "1003"}, {"", "2000"},
      {"Home", "2000"},
  };
  for (const auto& [name, rank] : cases) {
    EXPECT_EQ(eval("icon_relevance('" + name + "')"), rank) << name;
  }
}

TEST_F(Functions, RelevanceWithoutPreferredNamesAndAfterReRegistering) {
  ASSERT_TRUE(register_icon_relevance(db.get(), {}).has_value());
  EXPECT_EQ(eval("icon_relevance('home')"), "2000");
  // A new registration replaces the names (the old ones are freed).
  ASSERT_TRUE(register_icon_relevance(db.get(), {"settings", "home"}).has_value());
  EXPECT_EQ(eval("icon_relevance('home')"), "3");
  EXPECT_EQ(eval("icon_relevance('settings-2')"), "1000");
}

TEST_F(Functions, ConceptInSql) {
  EXPECT_EQ(eval("icon_concept('twotone-alarm-solid')"), "alarm");
  EXPECT_EQ(eval("icon_concept('outline-')"), "");
  EXPECT_EQ(eval("icon_concept('首页-fill')"), "首页");
}

TEST_F(Functions, NonTextOrInvalidUtf8FailsTheStatement) {
  ASSERT_TRUE(register_icon_relevance(db.get(), {"home"}).has_value());
  for (const std::string function : {"icon_relevance", "icon_concept"}) {
    for (const std::string argument :
         {"1", "2.5", "NULL", "x'686f6d65'", "CAST(x'ff' AS TEXT)", "CAST(x'686fc3' AS TEXT)"}) {
      const std::string value = eval(function + "(" + argument + ")");
      EXPECT_EQ(value.rfind("error: " + function + "()", 0), 0u) << function << "(" << argument << ") gave " << value;
    }
    // Wrong argument counts are refused when the statement is prepared.
    EXPECT_EQ(eval(function + "()").rfind("error: wrong number of arguments", 0), 0u);
  }
}

// Sets alpha, beta and gamma, and the removed set gone.
class SimilarIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<testing::FixtureIcon> icons = {
        {"alpha", "check-circle-outline"},  // 1: the icon asked about
        {"alpha", "check-circle"},          // 2
        {"beta", "check-circle"},           // 3
        {"gamma", "check-circle", "fill"},  // 4
        {"alpha", "circle-check"},          // 5
        {"beta", "checkmark-circle"},       // 6
        {"alpha", "circle-check-big"},      // 7
        {"alpha", "check"},                 // 8
        {"gone", "check-circle"},           // 9
        {"alpha", "settings"},              // 10
        {"beta", "settings-outline"},       // 11
        {"gamma", "settings", "fill"},      // 12
        {"gone", "settings"},               // 13
        {"alpha", "outline-"},              // 14: an empty concept
    };
    for (int i = 1; i <= 14; ++i) icons.push_back({"s" + std::to_string(i), "star"});
    testing::write_fixture(path, icons);
    raw_sql(path, "INSERT INTO removed_libraries VALUES('gone')");
  }

  Keys similar(std::int64_t id) {
    auto items = similar_icons_job(path, id);
    if (!items) return {"error: " + items.error()};
    return item_keys(*items);
  }

  TempDir dir;
  const std::string path = dir.file("icons.sqlite");
};

TEST_F(SimilarIcons, SameConceptAndGroupFirstThenStyleThenOtherSets) {
  struct Case {
    std::int64_t id;
    Keys expected;
  };
  const std::vector<Case> cases = {
      // check-circle, circle-check, checkmark-circle (group 2); the line icons
      // first, another set before the icon's own at equal rank; the one that
      // only holds circle-check comes last.
      {1,
       {"beta/check-circle", "alpha/check-circle", "alpha/circle-check", "beta/checkmark-circle", "gamma/check-circle",
        "alpha/circle-check-big"}},
      {4,
       {"alpha/check-circle", "beta/check-circle", "alpha/circle-check", "beta/checkmark-circle",
        "alpha/check-circle-outline", "alpha/circle-check-big"}},
      // A concept in no group: only that concept; the icon itself never.
      {12, {"alpha/settings", "beta/settings-outline"}},
      {10, {"beta/settings-outline", "gamma/settings"}},  // the line icon first
  };
  for (const auto& c : cases) EXPECT_EQ(similar(c.id), c.expected) << "id " << c.id;
}

TEST_F(SimilarIcons, AtMostTwelve) {
  // s1/star: thirteen equal candidates, by set prefix in byte order.
  EXPECT_EQ(similar(15), (Keys{"s10/star", "s11/star", "s12/star", "s13/star", "s14/star", "s2/star", "s3/star",
                               "s4/star", "s5/star", "s6/star", "s7/star", "s8/star"}));
}

TEST_F(SimilarIcons, UnknownRemovedOrEmptyConceptGivesNothing) {
  for (std::int64_t id : {0, 99, -1, 9, 13, 14}) EXPECT_EQ(similar(id), Keys{}) << "id " << id;
}

TEST_F(SimilarIcons, DatabaseErrorsComeBackAsText) {
  raw_sql(path, "DROP TABLE icons_vocab; DROP TABLE icons_fts");
  EXPECT_EQ(similar(1), Keys{"error: no such table: icons_fts"});
  EXPECT_EQ(similar_icons_job(dir.file("no/such/dir.sqlite"), 1).error(), "unable to open database file");
}

}  // namespace
}  // namespace kemrit::store
