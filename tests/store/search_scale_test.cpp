// What the search keeps to be fast on a large file (its own indexes, the
// stored term list, connections kept between calls) against what the file's
// own tables say: the same answers on a file many times the built-in sets,
// after every writer (this program's and programs that know only the base
// schema), without the additions, and across changes between two searches.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "store/backup.h"
#include "store/custom_icons.h"
#include "store/db.h"
#include "store/install.h"
#include "store/libraries.h"
#include "store/search.h"
#include "store/search_connections.h"
#include "store/search_fixture.h"
#include "store/search_fuzzy.h"
#include "store/search_tables.h"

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

SearchCase plain(const std::string& query) {
  SearchCase c;
  c.query = query;
  return c;
}

// The terms the search would use, or a note of why none.
std::string stored_terms(const std::string& path) {
  auto db = open_search_db(path);
  if (!db) return "open: " + db.error();
  auto tx = Transaction::begin_read(db->get());
  auto stored = read_search_terms(db->get());
  if (!stored) return "(none)";
  std::string out;
  Vocabulary indexed = *stored;
  indexed.index();
  std::vector<std::string> walked;
  indexed.for_each([&walked](std::string_view term, std::int64_t length, std::uint64_t mask) {
    walked.push_back(std::string(term) + " " + std::to_string(length) + " " + std::to_string(mask));
  });
  std::size_t at = 0;
  stored->for_each([&](std::string_view term, std::int64_t length, std::uint64_t mask) {
    if (at >= walked.size() ||
        walked[at++] != std::string(term) + " " + std::to_string(length) + " " + std::to_string(mask)) {
      out += "(indexed walk differs) ";
    }
  });
  if (at != walked.size()) out += "(indexed walk has more terms)\n";
  stored->for_each([&out](std::string_view term, std::int64_t length, std::uint64_t mask) {
    out += term;
    if (length != static_cast<std::int64_t>(text::code_point_count(term)) || mask != byte_mask(term)) {
      out += " (wrong length or mask)";
    }
    out += "\n";
  });
  return out;
}

// The terms of the full-text index, as its vocabulary table lists them.
std::string vocabulary_terms(const std::string& path) { return query_text(path, "SELECT term FROM icons_vocab"); }

// A small Iconify document of `prefix` with the given icon names.
nlohmann::json document(const std::string& prefix, const std::vector<std::string>& names) {
  nlohmann::json icons = nlohmann::json::object();
  for (const auto& name : names) icons[name] = {{"body", "<path d=\"M0 0h" + std::to_string(name.size()) + "\"/>"}};
  return {{"prefix", prefix}, {"info", {{"name", "Set " + prefix}}}, {"icons", icons}, {"width", 24}, {"height", 24}};
}

std::string copy_of_seeded(const TempDir& dir, const std::string& name = "copy.sqlite") {
  const std::string path = dir.file(name);
  std::filesystem::copy_file(seeded_db(), path);
  return path;
}

void expect_as_one_statement(const std::string& path, const std::vector<std::string>& queries,
                             const std::string& step) {
  for (const auto& query : queries) {
    for (const SearchCase& c : {plain(query), SearchCase{query, "line", std::nullopt, true, 0, 20}}) {
      auto result = testing::search_by(SearchWay::any, path, c);
      auto reference = reference_page(path, c.query, c.library, c.favorites, c.page, c.style, c.size);
      ASSERT_TRUE(result.has_value()) << step << " " << c.label() << ": " << result.error();
      ASSERT_TRUE(reference.has_value()) << step << " " << c.label() << ": " << reference.error();
      EXPECT_EQ((*result)["total"], (*reference)["total"]) << step << " " << c.label();
      EXPECT_EQ(item_keys((*result)["items"]), item_keys((*reference)["items"])) << step << " " << c.label();
      EXPECT_TRUE((*result)["items"] == (*reference)["items"]) << step << " " << c.label();
    }
  }
}

// A file many times the built-in sets: the six sets and copies of them under
// other prefixes (the same names in several sets, as the published sets
// have), favourites, labels and a removed set. KEMRIT_LARGE_DB names a file
// to search instead (only read), such as the benchmark's every-set file.
const std::string& large_db() {
  struct Large {
    TempDir dir;
    std::string path;
    Large() {
      if (const char* given = std::getenv("KEMRIT_LARGE_DB"); given && *given) {
        path = given;
        return;
      }
      path = dir.file("large.sqlite");
      std::filesystem::copy_file(seeded_db(), path);
      for (const std::string copy : {"copy1", "copy2"}) {
        for (const auto& builtin : builtin_collections()) {
          auto doc = nlohmann::json::parse(builtin.json);
          doc["prefix"] = copy + "-" + std::string(builtin.prefix);
          if (auto ok = install_collection(path, doc); !ok) throw std::runtime_error(ok.error());
        }
      }
      raw_sql(path,
              "UPDATE icons SET favorite=1 WHERE id % 37 = 0;"
              "INSERT INTO icon_aliases SELECT library,name,'home' FROM icons WHERE name LIKE 'building%';"
              "INSERT INTO icon_aliases SELECT library,name,'my user' FROM icons WHERE name LIKE 'circle%';"
              "INSERT INTO removed_libraries VALUES('copy2-tabler')");
    }
  };
  static const Large large;
  return large.path;
}

TEST(SearchAtScale, LargeFileGivesTheOneStatementPages) {
  const std::string& path = large_db();
  std::vector<SearchCase> cases;
  for (const std::string query :
       {"", "a", "s", "home", "arrow left", "首页", "yonghu", "客户", "我想找一个登录图标", "hoem", "my user",
        "arow hoem uesr setings serach fiel clodu stra haert bel lokc maill"}) {
    cases.push_back({query, "all", std::nullopt, false, 0, 480});
    cases.push_back({query, "fill", std::nullopt, true, 1, 48});
    cases.push_back({query, "all", "ic", false, 2, 100});
    cases.push_back({query, "line", std::nullopt, false, 40, 50});
  }
  for (const auto& c : cases) expect_every_way_as_one_statement(path, c, c.label());
}

// The fuzzy retry over the stored terms picks what it picks over the
// vocabulary table.
TEST(SearchAtScale, StoredTermsGiveTheVocabularyTablesFuzzyExpressions) {
  const std::string& path = seeded_db();
  ASSERT_EQ(stored_terms(path), vocabulary_terms(path));
  auto db = open_search_db(path);
  ASSERT_TRUE(db.has_value());
  auto tx = Transaction::begin_read(db->get());
  auto stored = read_search_terms(db->get());
  ASSERT_TRUE(stored.has_value());
  for (const std::string query : {"hoem",
                                  "setings",
                                  "calender",
                                  "arow",
                                  "ho",
                                  "ome",
                                  "x",
                                  "zzzqqq",
                                  "usr plus",
                                  "shopinng cart",
                                  "céfé",
                                  "naïve",
                                  "登陆按钮",
                                  "首页",
                                  "向左箭头",
                                  "!!!",
                                  "",
                                  "a b c d e f g h i j k l",
                                  "arrow left right up down home user settings search file cloud star",
                                  "arow hoem uesr setings serach fiel clodu stra haert bel lokc maill"}) {
    auto by_table = fuzzy_vocab_query(db->get(), query);
    ASSERT_TRUE(by_table.has_value()) << query << ": " << by_table.error();
    EXPECT_EQ(fuzzy_expression(*stored, query), *by_table) << query;
    // The same once a kept connection has indexed the terms.
    Vocabulary indexed = *stored;
    indexed.index();
    EXPECT_EQ(fuzzy_expression(indexed, query), *by_table) << query << " (indexed)";
  }
}

// Every writer of this program leaves the stored terms equal to the
// vocabulary, in the same transaction as its own writes.
TEST(SearchAtScale, WritersTakeTheTermsAgain) {
  TempDir dir;
  const std::string path = dir.file("icons.sqlite");
  ASSERT_TRUE(init_db(path).has_value());
  EXPECT_EQ(stored_terms(path), vocabulary_terms(path)) << "new file";

  struct Step {
    std::string label;
    std::function<Result<void>()> write;
  };
  const auto install = [&](nlohmann::json doc) -> std::function<Result<void>()> {
    return [&path, doc]() -> Result<void> {
      auto done = install_collection(path, doc);
      if (!done) return fail(done.error());
      return {};
    };
  };
  const std::vector<Step> steps = {
      {"install", install(document("zoo", {"zebraphone", "lion-roar", "tiger"}))},
      {"reinstall with other names", install(document("zoo", {"zebraphone", "giraffe-neck"}))},
      {"second set", install(document("farm", {"tractor", "barn-owl"}))},
      {"failed install",
       [&] {
         auto doc = document("farm", {"tractor"});
         doc["aliases"] = {{"ghost", {{"parent", "missing"}}}};
         EXPECT_FALSE(install_collection(path, doc).has_value());
         return Result<void>{};
       }},
      {"purge", [&] { return purge_library_job(path, "zoo"); }},
      {"custom import",
       [&]() -> Result<void> {
         auto done = import_custom_icons_job(
             path, "My Kites", {{"kite-flying.svg", "<svg viewBox=\"0 0 24 24\"><path d=\"M1 1h2\"/></svg>"}});
         if (!done) return fail(done.error());
         return {};
       }},
      {"seeding", [&] { return seed_builtin_libraries(path); }},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step.write().has_value()) << step.label;
    EXPECT_EQ(stored_terms(path), vocabulary_terms(path)) << step.label;
  }
  EXPECT_EQ(vocabulary_terms(path).find("zebraphone"), std::string::npos);
  EXPECT_NE(vocabulary_terms(path).find("tractor"), std::string::npos);
  EXPECT_NE(vocabulary_terms(path).find("kite"), std::string::npos);
}

// A program that knows only the base schema writes icons_fts as that schema
// says: the stored terms are stale from then on (until this program writes
// or starts again) and the search reads the vocabulary table instead.
TEST(SearchAtScale, PlainSqlWritersMakeTheTermsStaleNeverWrong) {
  TempDir dir;
  const std::string path = copy_of_seeded(dir);
  ASSERT_EQ(stored_terms(path), vocabulary_terms(path));
  // As the sqlite3 shell would run an installation, step by step.
  const std::string install_sql =
      "BEGIN;"
      "DELETE FROM removed_libraries WHERE prefix='plain';"
      "DELETE FROM icons_fts WHERE rowid IN (SELECT id FROM icons WHERE library='plain');"
      "INSERT INTO icons(library,name,body,width,height,style) VALUES"
      "('plain','quokka-smile','<path/>',24,24,'line'),('plain','home-quokka','<path/>',24,24,'fill')"
      " ON CONFLICT(library,name) DO UPDATE SET body=excluded.body,width=excluded.width,"
      "height=excluded.height,style=excluded.style;"
      "INSERT INTO libraries VALUES('plain','Plain','MIT','',2) ON CONFLICT(prefix) DO UPDATE SET "
      "license=excluded.license,url=excluded.url,count=excluded.count;"
      "INSERT INTO icons_fts(rowid,name,keywords) SELECT id,replace(name,'-',' '),"
      "CASE WHEN name LIKE '%home%' THEN '主页 家 首页' ELSE '' END FROM icons WHERE library='plain';"
      "COMMIT;";
  const std::string script = dir.file("install.sql");
  {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(install_sql.c_str(), file);
    std::fclose(file);
  }
  const std::string command = "sqlite3 '" + path + "' < '" + script + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  EXPECT_EQ(stored_terms(path), "(none)");
  expect_as_one_statement(path, {"quokka", "quoka", "qokka smile", "首页", "home", ""}, "after a plain install");
  // The misspelling finds the new names through the vocabulary table.
  auto found = testing::search_json(path, {"quoka", std::nullopt, false, 0, "all", 10});
  ASSERT_TRUE(found.has_value());
  const auto keys = item_keys((*found)["items"]);
  EXPECT_NE(std::find(keys.begin(), keys.end(), "plain/quokka-smile"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "plain/home-quokka"), keys.end());

  // Any write of the full-text table, however small, makes them stale.
  ASSERT_TRUE(init_db(path).has_value());
  ASSERT_EQ(stored_terms(path), vocabulary_terms(path)) << "init_db takes them again";
  for (const std::string write : {"DELETE FROM icons_fts WHERE rowid=(SELECT min(rowid) FROM icons_fts)",
                                  "UPDATE icons_fts SET keywords='更新' WHERE rowid=(SELECT max(rowid) FROM icons_fts)",
                                  "INSERT INTO icons_fts(rowid,name,keywords) VALUES(999999,'stray row','')",
                                  "INSERT INTO icons_fts(icons_fts) VALUES('optimize')"}) {
    raw_sql(path, write);
    EXPECT_EQ(stored_terms(path), "(none)") << write;
    expect_as_one_statement(path, {"quokka", "stray", "hoem"}, write);
    ASSERT_TRUE(init_db(path).has_value());
    EXPECT_EQ(stored_terms(path), vocabulary_terms(path)) << write;
  }
}

// Without the additions, or with tables of those names that are not ours,
// every answer stays the same; init_db still succeeds.
TEST(SearchAtScale, MissingOrForeignAdditionsChangeNoAnswer) {
  TempDir dir;
  const std::vector<std::string> queries = {"", "home", "a", "hoem", "客户", "arrow left"};
  struct Case {
    std::string label;
    std::string sql;
    bool pass_answers;             // the pass still answers by itself
    bool pass_answers_after_init;  // ... once init_db has put back what it can
  };
  const std::vector<Case> cases = {
      {"no row index", "DROP INDEX icons_search_row", false, true},
      {"no name index", "DROP INDEX icons_name_library", false, true},
      {"no term table", "DROP TABLE search_terms", true, true},
      {"nothing added", "DROP INDEX icons_search_row; DROP INDEX icons_name_library; DROP TABLE search_terms", false,
       true},
      {"a term table of another shape", "DROP TABLE search_terms; CREATE TABLE search_terms(word TEXT)", true, true},
      // init_db still adds the indexes beside it.
      {"no index and a term table of another shape",
       "DROP INDEX icons_search_row; DROP TABLE search_terms; CREATE TABLE search_terms(word TEXT)", false, true},
      {"terms that were not written by this program", "UPDATE search_terms SET terms=CAST('home' AS BLOB)", true, true},
      // Read, "a" would be every term; beyond the bound it is not read.
      {"a term list beyond the bound",
       "UPDATE search_terms SET terms=CAST(replace(hex(zeroblob(" + std::to_string(kMaxTermListBytes / 2 + 1) +
           ")),'00','a'||char(10)) AS BLOB)",
       true, true},
      // Not used: scanning it for every match would take minutes.
      {"an index of that name on other columns",
       "DROP INDEX icons_search_row; CREATE INDEX icons_search_row ON icons(body)", false, false},
      {"a removed set without a prefix", "INSERT INTO removed_libraries VALUES(NULL)", false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = copy_of_seeded(dir, "case" + std::to_string(n++) + ".sqlite");
    raw_sql(path, c.sql);
    for (const auto& query : queries) {
      expect_every_way_as_one_statement(path, plain(query), c.label + " '" + query + "'", c.pass_answers);
    }
    EXPECT_TRUE(init_db(path).has_value()) << c.label;
    for (const auto& query : queries) {
      expect_every_way_as_one_statement(path, plain(query), c.label + " after init_db '" + query + "'",
                                        c.pass_answers_after_init);
    }
  }
}

// A term list larger than any the program takes is not read, and the next
// init_db takes the real one again.
TEST(SearchAtScale, ATermListBeyondTheBoundIsNotReadAndTakenAgain) {
  TempDir dir;
  const std::string path = copy_of_seeded(dir);
  raw_sql(path,
          "UPDATE search_terms SET terms=CAST(zeroblob(" + std::to_string(kMaxTermListBytes) + ")||x'0a' AS BLOB)");
  EXPECT_EQ(stored_terms(path), "(none)");
  ASSERT_TRUE(init_db(path).has_value());
  EXPECT_EQ(stored_terms(path), vocabulary_terms(path));
}

// The page takes each icon's set columns from the libraries rows it read
// once; a set row of any shape gives what the join per icon gives, an error
// included.
TEST(SearchAtScale, SetColumnsAsTheJoinGivesThem) {
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a renamed set", "UPDATE libraries SET name='Lucide ✓ \"quoted\"' WHERE prefix='lucide'"},
      {"a set without its row", "DELETE FROM libraries WHERE prefix='lucide'"},
      {"a prefix stored as a blob", "UPDATE libraries SET prefix=CAST(prefix AS BLOB) WHERE prefix='tabler'"},
      {"a license stored as a blob", "UPDATE libraries SET license=CAST(license AS BLOB) WHERE prefix='lucide'"},
  };
  int n = 0;
  for (const auto& [label, sql] : cases) {
    const std::string path = copy_of_seeded(dir, "sets" + std::to_string(n++) + ".sqlite");
    raw_sql(path, sql);
    for (const std::string query : {"", "home", "hoem"}) {
      const std::string step = label + " '" + query + "'";
      auto reference = reference_page(path, query, std::nullopt, false, 0, "all", 480);
      for (const auto way : {SearchWay::any, SearchWay::one_pass_only, SearchWay::statements_only}) {
        auto result = testing::search_by(way, path, SearchCase{query, "all", std::nullopt, false, 0, 480});
        ASSERT_EQ(result.has_value(), reference.has_value()) << step;
        if (!reference) {
          EXPECT_EQ(result.error(), reference.error()) << step;
          continue;
        }
        EXPECT_EQ((*result)["total"], (*reference)["total"]) << step;
        EXPECT_TRUE((*result)["items"] == (*reference)["items"]) << step;
      }
    }
  }
}

// The ranking functions refuse a name that is not UTF-8; the search fails
// with their text whichever way it answers, and only when that row is ranked.
TEST(SearchAtScale, ANameThatIsNotUtf8FailsAsTheStatementsDo) {
  TempDir dir;
  const std::string path = copy_of_seeded(dir);
  raw_sql(path,
          "INSERT INTO icons(id,library,name,body,width,height,style) "
          "VALUES(900001,'lucide',CAST(X'686f6d65ff' AS TEXT),'<path/>',24,24,'line');"
          "INSERT INTO icons_fts(rowid,name,keywords) VALUES(900001,'home','首页')");
  auto reference = reference_page(path, "首页", std::nullopt, false, 0, "all", 48);
  ASSERT_FALSE(reference.has_value());
  EXPECT_EQ(reference.error(), "icon_relevance() needs valid UTF-8 text");
  for (const auto way : {SearchWay::any, SearchWay::statements_only}) {
    auto result = testing::search_by(way, path, plain("首页"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), reference.error());
  }
  EXPECT_FALSE(testing::search_by(SearchWay::one_pass_only, path, plain("首页")).has_value());
  // A query whose order uses no ranking function lists it.
  expect_every_way_as_one_statement(path, plain("home"), "home");
}

// Between two searches of one process, what other connections commit is
// seen at once: the kept connection's caches (the vocabulary, the page cache)
// follow PRAGMA data_version.
TEST(SearchAtScale, ChangesBetweenTwoSearchesAreSeen) {
  TempDir dir;
  const std::string path = copy_of_seeded(dir);
  const std::string backup = dir.file("old.sqlite");
  ASSERT_TRUE(export_backup_job(path, backup).has_value());
  raw_sql(backup,
          "PRAGMA user_version=7; DELETE FROM libraries WHERE prefix='uil';"
          "DROP INDEX icons_search_row; DROP TABLE search_terms");

  const std::vector<std::string> queries = {"zebrsphone", "quokka", "home", "casa", ""};
  const auto id_of = [&](const std::string& library, const std::string& name) {
    return std::stoll(query_text(path, "SELECT id FROM icons WHERE library='" + library + "' AND name='" + name + "'"));
  };
  struct Step {
    std::string label;
    std::function<bool()> change;
  };
  const std::vector<Step> steps = {
      {"install",
       [&] {
         return install_collection(path, document("zoo", {"zebraphone", "quokka-happy"})).has_value();
       }},
      {"favourite", [&] { return favorite_job(path, id_of("zoo", "zebraphone"), true).has_value(); }},
      {"alias", [&] { return set_icon_aliases_job(path, id_of("lucide", "house"), {"casa"}).has_value(); }},
      {"rename", [&] { return rename_library_job(path, "zoo", "Zoo Animals").has_value(); }},
      {"removal", [&] { return remove_library_job(path, "zoo").has_value(); }},
      {"restore of the set", [&] { return restore_library_job(path, "zoo").has_value(); }},
      {"purge", [&] { return purge_library_job(path, "zoo").has_value(); }},
      {"custom import",
       [&] {
         return import_custom_icons_job(path, "Zoo",
                                        {{"quokka-jumping", "<svg viewBox=\"0 0 24 24\"><path d=\"M2 2h2\"/></svg>"}})
             .has_value();
       }},
      {"restored old backup", [&] { return restore_backup_job(path, backup).has_value(); }},
      {"install after the restore",
       [&] { return install_collection(path, document("zoo", {"zebraphone"})).has_value(); }},
  };
  expect_as_one_statement(path, queries, "before");
  for (const auto& step : steps) {
    ASSERT_TRUE(step.change()) << step.label;
    expect_as_one_statement(path, queries, step.label);
  }
  auto found = testing::search_json(path, {"zebrsphone", std::nullopt, false, 0, "all", 10});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(item_keys((*found)["items"]), std::vector<std::string>{"zoo/zebraphone"});
  EXPECT_EQ(stored_terms(path), vocabulary_terms(path));
}

// A kept connection serves only the file it was opened on: a file moved over
// the path, or the path gone, is what the next search sees.
TEST(SearchAtScale, KeptConnectionsFollowTheFileAtThePath) {
  TempDir dir;
  const std::string path = dir.file("icons.sqlite");
  testing::write_fixture(path, {{"one", "home"}, {"one", "house"}});
  auto first = testing::search_json(path, {"home", std::nullopt, false, 0, "all", 10});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ((*first)["total"], 1);

  const std::string other = dir.file("other.sqlite");
  testing::write_fixture(other, {{"two", "home"}, {"two", "home-alt"}, {"two", "smart-home"}});
  std::filesystem::rename(other, path);
  std::filesystem::remove(path + "-wal");
  std::filesystem::remove(path + "-shm");
  auto second = testing::search_json(path, {"home", std::nullopt, false, 0, "all", 10});
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(item_keys((*second)["items"]), (std::vector<std::string>{"two/home", "two/home-alt", "two/smart-home"}));

  std::filesystem::remove(path);
  auto gone = testing::search_json(path, {"home", std::nullopt, false, 0, "all", 10});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), "unable to open database file");
}

// Many threads searching at once each get a connection of their own; every
// answer is the one a lone search gives.
TEST(SearchAtScale, ConcurrentSearchesGetTheirOwnConnections) {
  const std::string& path = seeded_db();
  const std::vector<SearchCase> cases = {plain("home"),
                                         plain("hoem"),
                                         plain("客户"),
                                         plain(""),
                                         {"a", "fill", "ic", false, 2, 30},
                                         plain("arrow left"),
                                         {"首页", "all", std::nullopt, false, 1, 10}};
  std::vector<nlohmann::json> expected;
  for (const auto& c : cases) {
    auto alone = testing::search_by(SearchWay::statements_only, path, c);
    ASSERT_TRUE(alone.has_value());
    expected.push_back(*alone);
  }
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        const std::size_t k = static_cast<std::size_t>(t + i) % cases.size();
        auto got = testing::search_by(SearchWay::any, path, cases[k]);
        if (!got || *got != expected[k]) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace kemrit::store
