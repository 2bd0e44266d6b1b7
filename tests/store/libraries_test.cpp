/*
 * Tests the store's set-level operations against a fresh SQLite file: listing, removing, restoring
 * and purging sets, renaming, trash preview, favourites, aliases, recent icons and daily usage
 * counts. Each fixture test creates the file with init_db, installs three sets through
 * install_collection, and then drives the job functions. Results are checked either as the JSON
 * the page receives (through as_json) or directly in the tables through query_text, whose rows end
 * in "\n" with columns joined by "|". Error messages are compared as exact strings. Tests that
 * depend on the local date swap TZ with a scoped guard.
 */
#include "store/libraries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "store/db.h"
#include "store/install.h"
#include "store/records_json.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using nlohmann::json;
using testing::query_text;
using testing::raw_sql;
using testing::TempDir;

// An operation's answer as the page receives it (the store's record writers).
template <class T>
Result<json> as_json(const Result<T>& result) {
  // The error passes through unchanged, so tests can compare the store's own message text.
  if (!result) return fail(result.error());
  // The conversion uses the record writers for T. nlohmann::json keeps object keys sorted, which
  // is why every expected dump lists its keys alphabetically.
  return json(*result);
}

// Three small sets: "tools" (named "Zed Tools": line, fill and other icons),
// "shapes" (named "Alpha Shapes") and the custom set "custom-mine".
class Libraries : public ::testing::Test {
 protected:
  // init_db has to run before any install. A failed ASSERT here stops SetUp, and gtest then skips
  // the test body.
  void SetUp() override {
    ASSERT_TRUE(init_db(path_).has_value());
    // In "tools", the suffixes "-line" and "-fill" decide the line and fill counts checked in the
    // listing test. "hammer" has neither suffix.
    install(R"({"prefix":"tools","info":{"name":"Zed Tools","license":{"title":"MIT","url":"u"}},
      "icons":{"saw-line":{"body":"<s/>"},"saw-fill":{"body":"<f/>"},"hammer":{"body":"<h/>"}}})");
    install(R"({"prefix":"shapes","info":{"name":"Alpha Shapes"},
      "icons":{"circle":{"body":"<c/>"},"square":{"body":"<q/>"}}})");
    // This set has no info block, so its name, license and url come from the reader's defaults.
    // Those defaults show up in the trash list.
    install(R"({"prefix":"custom-mine","icons":{"logo":{"body":"<l/>"}}})");
  }
  // A fatal ASSERT inside this helper only returns from the helper, not from the calling test. The
  // failure is still recorded.
  void install(const std::string& document) {
    auto result = install_collection(path_, json::parse(document));
    ASSERT_TRUE(result.has_value()) << result.error();
  }
  // std::stoll stops at the trailing "\n". An unknown name yields an empty string, and stoll then
  // throws std::invalid_argument.
  std::int64_t id_of(const std::string& name) {
    return std::stoll(sql("SELECT id FROM icons WHERE name='" + name + "'"));
  }
  std::string sql(const std::string& text) { return query_text(path_, text); }
  // Each prefix is followed by a space, so an empty list gives "". An error becomes text so that
  // the EXPECT message shows it.
  std::string prefixes(const Result<json>& list) {
    if (!list) return "error: " + list.error();
    std::string out;
    for (const auto& item : *list) out += item["prefix"].get<std::string>() + " ";
    return out;
  }

  // dir_ must be declared before path_. Members are initialised in declaration order, and path_ is
  // built from dir_.
  TempDir dir_;
  std::string path_ = dir_.file("icons.sqlite");
};

TEST_F(Libraries, ListByNameWithStyleCountsLeavingOutRemovedSets) {
  auto list = as_json(load_libraries(path_));
  ASSERT_TRUE(list.has_value()) << list.error();
  // Byte order: "Zed Tools" comes before "custom-mine".
  EXPECT_EQ(prefixes(list), "shapes tools custom-mine ");
  // "hammer" is neither line nor fill.
  EXPECT_EQ((*list)[1].dump(), R"({"count":3,"fillCount":1,"license":"MIT","lineCount":1,"name":"Zed Tools",)"
                               R"("prefix":"tools","url":"u"})");

  // Removing a set only hides it from the listing. The restore and purge tests show that its rows
  // remain.
  ASSERT_TRUE(remove_library_job(path_, "shapes").has_value());
  EXPECT_EQ(prefixes(as_json(load_libraries(path_))), "tools custom-mine ");
}

TEST_F(Libraries, FavouriteIsStoredAsOneOrZero) {
  const auto id = id_of("circle");
  ASSERT_TRUE(favorite_job(path_, id, true).has_value());
  EXPECT_EQ(sql("SELECT favorite FROM icons WHERE id=" + std::to_string(id)), "1\n");
  ASSERT_TRUE(favorite_job(path_, id, false).has_value());
  EXPECT_EQ(sql("SELECT favorite FROM icons WHERE id=" + std::to_string(id)), "0\n");
  // An unknown id is not an error. The call just changes no row.
  EXPECT_TRUE(favorite_job(path_, 99999, true).has_value());
}

TEST_F(Libraries, RemoveRestoreAndTheTrashList) {
  // The missing-set error applies to unknown prefixes only. Removing an already removed set (the
  // second call below) succeeds.
  EXPECT_EQ(remove_library_job(path_, "nothing").error(), "图标库不存在");
  ASSERT_TRUE(remove_library_job(path_, "tools").has_value());
  ASSERT_TRUE(remove_library_job(path_, "tools").has_value());
  ASSERT_TRUE(remove_library_job(path_, "custom-mine").has_value());
  auto trash = as_json(removed_libraries_job(path_));
  ASSERT_TRUE(trash.has_value()) << trash.error();
  // The trash is ordered the same way as the listing: "Zed Tools" (0x5A) sorts before
  // "custom-mine" (0x63). The custom flag follows the "custom-" prefix, and the custom set shows
  // the default licence text and an empty url.
  EXPECT_EQ(trash->dump(), R"([{"count":3,"custom":false,"license":"MIT","name":"Zed Tools","prefix":"tools",)"
                           R"("url":"u"},)"
                           R"({"count":1,"custom":true,"license":"查看来源许可","name":"custom-mine",)"
                           R"("prefix":"custom-mine","url":""}])");
  ASSERT_TRUE(restore_library_job(path_, "tools").has_value());
  // Restoring an unknown prefix succeeds as a no-op.
  ASSERT_TRUE(restore_library_job(path_, "unknown").has_value());
  EXPECT_EQ(prefixes(as_json(removed_libraries_job(path_))), "custom-mine ");
  EXPECT_EQ(prefixes(as_json(load_libraries(path_))), "shapes tools ");
}

TEST_F(Libraries, PurgeDeletesTheSetButKeepsAliasesUsageAndTheBuiltInMark) {
  const auto saw = id_of("saw-line");
  ASSERT_TRUE(set_icon_aliases_job(path_, saw, {"cut"}).has_value());
  ASSERT_TRUE(record_recent_icon_job(path_, saw).has_value());
  ASSERT_TRUE(record_library_use_job(path_, "tools", "copy").has_value());
  ASSERT_TRUE(record_recent_icon_job(path_, id_of("logo")).has_value());

  // Purging removes a set's icons, their full-text rows, its recent entries and its libraries row.
  // The purge keeps aliases and usage, which are keyed by prefix and name rather than by icon id.
  // A removed mark stays for "tools" but none is left for "custom-mine".
  ASSERT_TRUE(purge_library_job(path_, "tools").has_value());
  ASSERT_TRUE(purge_library_job(path_, "custom-mine").has_value());
  EXPECT_EQ(sql("SELECT DISTINCT library FROM icons"), "shapes\n");
  // Only circle and square remain indexed.
  EXPECT_EQ(sql("SELECT count(*) FROM icons_fts"), "2\n");
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons"), "0\n");
  EXPECT_EQ(sql("SELECT prefix FROM libraries"), "shapes\n");
  EXPECT_EQ(sql("SELECT prefix FROM removed_libraries"), "tools\n");
  EXPECT_EQ(sql("SELECT library, name, label FROM icon_aliases"), "tools|saw-line|cut\n");
  EXPECT_EQ(sql("SELECT prefix, copies FROM library_usage"), "tools|1\n");
  // The mark alone does not bring a purged set back into the trash list.
  EXPECT_EQ(prefixes(as_json(removed_libraries_job(path_))), "");
  EXPECT_EQ(prefixes(as_json(load_libraries(path_))), "shapes ");

  // An unknown prefix is marked all the same.
  ASSERT_TRUE(purge_library_job(path_, "never-there").has_value());
  EXPECT_EQ(sql("SELECT prefix FROM removed_libraries ORDER BY prefix"), "never-there\ntools\n");

  // Installing again clears the mark; the aliases attach to the new icon.
  install(R"({"prefix":"tools","icons":{"saw-line":{"body":"<s/>"}}})");
  EXPECT_EQ(sql("SELECT prefix FROM removed_libraries"), "never-there\n");
  EXPECT_EQ(*icon_aliases_job(path_, id_of("saw-line")), std::vector<std::string>{"cut"});
}

TEST_F(Libraries, AFailedPurgeLeavesEverythingInPlace) {
  // The trigger makes the final delete from libraries fail. Purge has to run as one transaction,
  // because icons, their index rows and the marks all stay as they were.
  raw_sql(path_,
          "CREATE TRIGGER keep_libraries BEFORE DELETE ON libraries "
          "BEGIN SELECT RAISE(ABORT, 'libraries are kept'); END;");
  const std::string before =
      sql("SELECT * FROM icons") + sql("SELECT rowid FROM icons_fts") + sql("SELECT * FROM removed_libraries");
  EXPECT_EQ(purge_library_job(path_, "tools").error(), "libraries are kept");
  EXPECT_EQ(sql("SELECT * FROM icons") + sql("SELECT rowid FROM icons_fts") + sql("SELECT * FROM removed_libraries"),
            before);
}

// Length is counted in characters, not bytes. Sixty "图" take 180 bytes and pass, while sixty-one
// fail.
TEST_F(Libraries, RenameTrimsAndChecksTheLength) {
  std::string sixty, sixty_one;
  for (int i = 0; i < 60; ++i) sixty += "图";
  sixty_one = sixty + "标";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  ", "图标库名称需为 1–60 个字符"},
      {"", "图标库名称需为 1–60 个字符"},
      {"\u3000\u00a0", "图标库名称需为 1–60 个字符"},
      {sixty_one, "图标库名称需为 1–60 个字符"},
      {sixty, ""},
      {"  My Tools\u3000", ""},
  };
  for (const auto& [name, error] : cases) {
    auto result = rename_library_job(path_, "tools", name);
    EXPECT_EQ(result ? "" : result.error(), error) << name;
  }
  // Only the last successful case is stored, and it is stored trimmed. The leading spaces and the
  // trailing U+3000 are gone.
  EXPECT_EQ(sql("SELECT name FROM libraries WHERE prefix='tools'"), "My Tools\n");
  EXPECT_EQ(rename_library_job(path_, "nothing", "Name").error(), "图标库不存在");
  ASSERT_TRUE(remove_library_job(path_, "shapes").has_value());
  // A removed set can still be renamed.
  EXPECT_TRUE(rename_library_job(path_, "shapes", "In the trash").has_value());
}

// There are 130 icons, n1000 to n1129. A missing limit gives 48, and any other limit is clamped to
// 1..120: 0 and -5 give 1, and 500 gives 120. Rows always come in name order from n1000.
TEST_F(Libraries, PreviewLimitsAndNameOrder) {
  json many = {{"prefix", "many"}};
  for (int i = 0; i < 130; ++i) many["icons"]["n" + std::to_string(1000 + i)] = {{"body", ""}};
  install(many.dump());
  const std::vector<std::pair<std::optional<std::int64_t>, std::size_t>> cases = {
      {std::nullopt, 48}, {0, 1}, {-5, 1}, {7, 7}, {120, 120}, {500, 120},
  };
  for (const auto& [limit, size] : cases) {
    auto preview = as_json(removed_library_preview_job(path_, "many", limit));
    ASSERT_TRUE(preview.has_value()) << preview.error();
    EXPECT_EQ(preview->size(), size) << (limit ? std::to_string(*limit) : "none");
    EXPECT_EQ((*preview)[0]["name"], "n1000");
    EXPECT_EQ(preview->back()["name"], "n" + std::to_string(1000 + size - 1));
  }
  // "shapes" declares no size, so each icon reports 16 by 16.
  EXPECT_EQ(
      as_json(removed_library_preview_job(path_, "shapes", 1))->dump(),
      R"([{"body":"<c/>","height":16,"id":)" + std::to_string(id_of("circle")) + R"(,"name":"circle","width":16}])");
}

// Labels are trimmed (including U+3000 and U+00A0) and lower-cased, including Greek ("ΟΔΟΣ"
// becomes "οδος"). Empty labels are dropped and duplicates are merged. The rest is stored in byte
// order, so "10" sorts before "2". The limits of 12 labels and 40 characters apply after cleaning:
// fourteen inputs that collapse to twelve pass, and 40 Chinese characters pass. A rejected call
// leaves the previous labels ("zoom") in place, and an all-blank list clears them.
TEST_F(Libraries, AliasLabelsAreCleanedAndCheckedBeforeWriting) {
  const auto id = id_of("circle");
  const std::string too_many = "每个图标最多 12 个别名，每个不超过 40 字";
  std::string forty(40, 'x'), forty_chinese;
  for (int i = 0; i < 40; ++i) forty_chinese += "圆";
  struct Case {
    std::vector<std::string> labels;
    std::string error;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {{" Home ", "HOME", "", "home"}, "", {"home"}},
      {{"ΟΔΟΣ", "b", "A"}, "", {"a", "b", "οδος"}},
      {{"\u3000Zoom\u00a0", "zoom"}, "", {"zoom"}},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}, too_many, {"zoom"}},
      {{forty + "y"}, too_many, {"zoom"}},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "12", " 1 "},
       "",
       {"1", "10", "11", "12", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {{forty, forty_chinese}, "", {forty, forty_chinese}},
      {{"  ", ""}, "", {}},
  };
  for (const auto& c : cases) {
    auto result = set_icon_aliases_job(path_, id, c.labels);
    EXPECT_EQ(result ? "" : result.error(), c.error) << ::testing::PrintToString(c.labels);
    auto stored = icon_aliases_job(path_, id);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(*stored, c.stored) << ::testing::PrintToString(c.labels);
  }
}

TEST_F(Libraries, AliasesOfAnUnknownIconFailAndChangeNothing) {
  ASSERT_TRUE(set_icon_aliases_job(path_, id_of("circle"), {"round"}).has_value());
  // The unknown-icon error arrives before any write, so the stored aliases are untouched. Reading
  // aliases for an unknown id just gives an empty list.
  EXPECT_EQ(set_icon_aliases_job(path_, 99999, {"x"}).error(), "Query returned no rows");
  EXPECT_EQ(sql("SELECT name, label FROM icon_aliases"), "circle|round\n");
  EXPECT_EQ(icon_aliases_job(path_, 99999)->size(), 0u);
}

// Each set's rows get used_at = 1000 + id, far older than the current time. Recording n1100 then
// makes 101 entries, and trimming to 100 drops the oldest, n1000.
TEST_F(Libraries, RecentIconsKeepTheNewestHundred) {
  json many = {{"prefix", "many"}};
  for (int i = 0; i < 101; ++i) many["icons"]["n" + std::to_string(1000 + i)] = {{"body", ""}};
  install(many.dump());
  // Older uses with distinct times, n1000 the oldest.
  raw_sql(path_,
          "INSERT INTO recent_icons SELECT id, 1000 + id FROM icons WHERE library='many' "
          "AND name<>'n1100'");
  ASSERT_TRUE(record_recent_icon_job(path_, id_of("n1100")).has_value());
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons"), "100\n");
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons WHERE icon_id=" + std::to_string(id_of("n1000"))), "0\n");

  // A second use keeps one entry, with the later time.
  const auto first = sql("SELECT used_at FROM recent_icons WHERE icon_id=" + std::to_string(id_of("n1100")));
  // The second use replaces the first entry instead of adding one.
  ASSERT_TRUE(record_recent_icon_job(path_, id_of("n1100")).has_value());
  EXPECT_GE(std::stoll(sql("SELECT used_at FROM recent_icons WHERE icon_id=" + std::to_string(id_of("n1100")))),
            std::stoll(first));
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons"), "100\n");
  // An unknown id records nothing.
  ASSERT_TRUE(record_recent_icon_job(path_, 99999).has_value());
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons WHERE icon_id=99999"), "0\n");
}

// Circle at 5000 is the newest entry, and n1100 (1000 + highest id) follows it. A missing limit
// gives 60, 0 gives 1, and the cap is 100.
TEST_F(Libraries, RecentListLimitsOrderAndRemovedSets) {
  json many = {{"prefix", "many"}};
  for (int i = 0; i < 101; ++i) many["icons"]["n" + std::to_string(1000 + i)] = {{"body", ""}};
  install(many.dump());
  raw_sql(path_, "INSERT INTO recent_icons SELECT id, 1000 + id FROM icons WHERE library='many'");
  raw_sql(path_, "INSERT INTO recent_icons SELECT id, 5000 FROM icons WHERE name='circle'");

  const std::vector<std::pair<std::optional<std::uint32_t>, std::size_t>> cases = {
      {std::nullopt, 60}, {0, 1}, {5, 5}, {100, 100}, {1000, 100},
  };
  for (const auto& [limit, size] : cases) {
    auto recent = as_json(recent_icons_job(path_, limit));
    ASSERT_TRUE(recent.has_value()) << recent.error();
    EXPECT_EQ(recent->size(), size) << (limit ? std::to_string(*limit) : "none");
    EXPECT_EQ((*recent)[0]["name"], "circle");
  }
  auto top = as_json(recent_icons_job(path_, 2));
  EXPECT_EQ((*top)[1]["name"], "n1100");
  EXPECT_EQ((*top)[0]["libraryName"], "Alpha Shapes");

  // Removing a set hides its recents from the list. The table row stays, as the next line shows.
  ASSERT_TRUE(remove_library_job(path_, "shapes").has_value());
  EXPECT_EQ((*as_json(recent_icons_job(path_, 1)))[0]["name"], "n1100");
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons WHERE used_at=5000"), "1\n");

  ASSERT_TRUE(remove_recent_icon_job(path_, id_of("n1100")).has_value());
  EXPECT_EQ((*as_json(recent_icons_job(path_, 1)))[0]["name"], "n1099");
  ASSERT_TRUE(clear_recent_icons_job(path_).has_value());
  EXPECT_EQ(as_json(recent_icons_job(path_, std::nullopt))->dump(), "[]");
}

TEST_F(Libraries, UsageCountsCopiesAndExportsOfKnownSets) {
  // Only the exact kinds "copy" and "export" are accepted. Case matters.
  EXPECT_EQ(record_library_use_job(path_, "tools", "Copy").error(), "无效的图标使用类型");
  EXPECT_EQ(record_library_use_job(path_, "tools", "").error(), "无效的图标使用类型");
  ASSERT_TRUE(record_library_use_job(path_, "tools", "copy").has_value());
  ASSERT_TRUE(record_library_use_job(path_, "tools", "copy").has_value());
  ASSERT_TRUE(record_library_use_job(path_, "tools", "export").has_value());
  // An unknown prefix is ignored silently, but a removed set ("shapes") is still counted. That
  // leaves one row each for tools and shapes on today's date.
  ASSERT_TRUE(record_library_use_job(path_, "unknown", "copy").has_value());
  ASSERT_TRUE(remove_library_job(path_, "shapes").has_value());
  ASSERT_TRUE(record_library_use_job(path_, "shapes", "export").has_value());
  EXPECT_EQ(as_json(library_usage_job(path_))->dump(),
            R"({"shapes":{"copies":0,"exports":1},"tools":{"copies":2,"exports":1}})");
  EXPECT_EQ(sql("SELECT count(*) FROM library_usage"), "2\n");
}

// Sets TZ for the test and puts the previous value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // getenv's pointer may be invalidated by setenv, so the old value is copied first.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // tzset makes the following localtime_r calls use the new zone.
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty means TZ was unset, and the destructor then unsets it again.
  std::optional<std::string> old_;
};

// This produces the same YYYY-MM-DD format as SQLite's date(). The buffer of 16 bytes holds the
// ten characters and the terminator.
std::string local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TEST_F(Libraries, UsageIsCountedOnTheLocalDay) {
  // At any moment at least one of these zones has another date than UTC.
  for (const char* zone : {"<+14>-14", "<-12>+12"}) {
    ScopedTimeZone tz(zone);
    raw_sql(path_, "DELETE FROM library_usage");
    ASSERT_TRUE(record_library_use_job(path_, "tools", "copy").has_value());
    EXPECT_EQ(sql("SELECT day FROM library_usage"), local_date() + "\n") << zone;
  }
}

TEST_F(Libraries, UsageWindowIsThirtyLocalDaysEndingToday) {
  ScopedTimeZone tz("<+14>-14");
  // The window covers today and the 29 days before it. The rows at -30 days, +1 day and -31 days
  // fall outside it. The result is keyed in byte order ("Beta" before "tools" before "zeta"), with
  // tools summed to 1+10 copies and 0+1 exports.
  raw_sql(path_,
          "INSERT INTO library_usage VALUES"
          " ('tools', date('now','localtime'), 1, 0),"
          " ('tools', date('now','localtime','-29 days'), 10, 1),"
          " ('tools', date('now','localtime','-30 days'), 100, 100),"
          " ('tools', date('now','localtime','+1 day'), 1000, 1000),"
          " ('zeta', date('now','localtime'), 0, 2),"
          " ('Beta', date('now','localtime','-3 days'), 3, 0),"
          " ('old', date('now','localtime','-31 days'), 5, 5);");
  EXPECT_EQ(as_json(library_usage_job(path_))->dump(),
            R"({"Beta":{"copies":3,"exports":0},"tools":{"copies":11,"exports":1},)"
            R"("zeta":{"copies":0,"exports":2}})");
  raw_sql(path_, "DELETE FROM library_usage");
  // An empty table gives an empty object, not an error.
  EXPECT_EQ(as_json(library_usage_job(path_))->dump(), "{}");
}

// A file whose tables allow NULL (created before init_db, which keeps them).
TEST(LibrariesOnLaxTables, ANullInAColumnFailsTheCall) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  // These columns carry no NOT NULL. With user_version set to 9, init_db keeps the existing tables
  // and only adds the missing ones, such as removed_libraries.
  raw_sql(path,
          "CREATE TABLE libraries(prefix TEXT PRIMARY KEY,name,license,url,count);"
          "CREATE TABLE icons(id INTEGER PRIMARY KEY,library,name,body,width,height,"
          "favorite DEFAULT 0,style,UNIQUE(library,name));"
          "CREATE TABLE library_usage(prefix,day,copies,exports,PRIMARY KEY(prefix,day));"
          "CREATE TABLE icon_aliases(library,name,label,PRIMARY KEY(library,name,label));"
          "PRAGMA user_version=9;");
  ASSERT_TRUE(init_db(path).has_value());
  // Each NULL sits in a column that one of the reads below needs. The usage row makes sum(copies)
  // NULL.
  raw_sql(path,
          "INSERT INTO libraries VALUES('a','A',NULL,'',1),('b','B','MIT','',NULL);"
          "INSERT INTO removed_libraries VALUES('b');"
          "INSERT INTO icons VALUES(1,'a','one',NULL,16,16,0,'line');"
          "INSERT INTO icon_aliases VALUES('a','one',NULL);"
          "INSERT INTO library_usage VALUES('a',date('now','localtime'),NULL,1);");

  struct Case {
    std::string operation;
    Result<json> result;
    std::string error;
  };
  // The aliases come back as a vector of strings. They are wrapped into Result<json> by hand so
  // they fit the same case table.
  const auto labels = icon_aliases_job(path, 1);
  const std::vector<Case> cases = {
      {"load_libraries", as_json(load_libraries(path)), "Invalid column type Null at index: 2, name: license"},
      {"removed_libraries_job", as_json(removed_libraries_job(path)),
       "Invalid column type Null at index: 4, name: count"},
      {"removed_library_preview_job", as_json(removed_library_preview_job(path, "a", std::nullopt)),
       "Invalid column type Null at index: 4, name: body"},
      {"library_usage_job", as_json(library_usage_job(path)),
       "Invalid column type Null at index: 1, name: sum(copies)"},
      {"icon_aliases_job", labels ? Result<json>(json(*labels)) : fail(labels.error()),
       "Invalid column type Null at index: 0, name: label"},
  };
  for (const auto& c : cases) {
    // If a call unexpectedly succeeds, its JSON is printed to show what it read.
    ASSERT_FALSE(c.result.has_value()) << c.operation << ": " << c.result->dump();
    EXPECT_EQ(c.result.error(), c.error) << c.operation;
  }
}

}  // namespace
}  // namespace kemrit::store
