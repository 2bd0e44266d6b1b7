// The commands over the icon database through the dispatcher, as the page
// calls them: the frame's texts, each result's key order, and calls that run
// side by side.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "main/commands.h"
#include "main/dispatcher.h"
#include "store/db.h"
#include "store/install.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace kemrit::app {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::Answers;
using testing::FakeShell;
using testing::TempDir;

// Two small sets: "tools" (named "Zed Tools": a line, a fill and an other
// icon) and "shapes" (named "Alpha Shapes").
class IconCommands : public ::testing::Test {
 protected:
  // Creates the schema in the temporary file, then installs both sets, and only then registers
  // AppState. Every command job reads AppState, and WithoutAppStateNoJobRuns shows the error a
  // call gets when it is missing.
  void SetUp() override {
    ASSERT_TRUE(store::init_db(db_));
    install(R"({"prefix":"tools","info":{"name":"Zed Tools","license":{"title":"MIT","url":"https://l/"}},
      "icons":{"saw-line":{"body":"<s/>"},"saw-fill":{"body":"<f/>"},"hammer":{"body":"<h a=\"1\"/>"}}})");
    // The "shapes" set has no license. Its width and height of 16 at set level are what
    // removed_library_preview later reports for circle.
    install(R"({"prefix":"shapes","info":{"name":"Alpha Shapes"},"width":16,"height":16,
      "icons":{"circle":{"body":"<c/>"},"square":{"body":"<q/>"}}})");
    // Without this registration the dispatcher still takes a call, but its answer is the "state
    // not managed" text.
    app.manage(AppState{db_});
  }
  void install(const std::string& document) {
    // On failure, the error text of install_collection's result is printed with the assertion.
    auto done = store::install_collection(db_, json::parse(document));
    ASSERT_TRUE(done) << done.error();
  }
  std::int64_t id_of(const std::string& name) {
    // query_text returns rows ending in a newline, so "5\n" parses to 5 with stoll. The name must
    // match an installed icon, or the empty text makes stoll throw.
    return std::stoll(testing::query_text(db_, "SELECT id FROM icons WHERE name='" + name + "'"));
  }
  // Each result row comes back followed by "\n", so one count reads as "0\n" and two names as
  // "Alpha Shapes\nZed Tools\n".
  std::string sql(const std::string& text) { return testing::query_text(db_, text); }

  // Starts a call; its answer lands in `answers` at the returned index.
  std::size_t send(const std::string& name, const json& args) {
    // The next free slot in answers is the one the responder created below will fill. Reading the
    // size before the call ties the returned index to this call's answer.
    const std::size_t index = answers.size();
    // invoke_handler returns false only when no command has that exact name. SIZE_MAX stands in
    // for that case so callers can tell it from a real slot.
    if (!invoke_handler(app, Call{name, args, "main", answers.responder(shell)})) return SIZE_MAX;
    return index;
  }
  // "ok:JSON", "err:TEXT" or "not handled", once the call is answered.
  std::string call(const std::string& name, const json& args) {
    // Sends the call, pumps the fake shell until it is answered, and folds the result into one
    // comparable text.
    const std::size_t index = send(name, args);
    if (index == SIZE_MAX) return "not handled";
    // run_until keeps the fake shell's loop turning until the slot has an answer. If it times out,
    // the failure is recorded but the slot is still read below.
    EXPECT_TRUE(shell.run_until([&] { return answers.at(index).times > 0; })) << name << " never answered";
    auto a = answers.at(index);
    // An answer must arrive exactly once and on the main thread, whichever worker ran the job.
    EXPECT_EQ(a.times, 1);
    EXPECT_TRUE(a.on_main_thread);
    // Adds "ok:" or "err:" in front of the answer, so an error and a success with the same text
    // never compare equal.
    return (a.ok ? "ok:" : "err:") + a.text;
  }
  std::string ok_text(const std::string& name, const json& args) {
    // Expects a success and strips the three bytes of "ok:". On an error, the assertion fails and
    // the rest of the error text is returned.
    std::string answer = call(name, args);
    EXPECT_TRUE(answer.starts_with("ok:")) << name << " " << args.dump() << " → " << answer;
    return answer.substr(3);
  }

  // The declaration order matters: db_ is initialised from dir_, and app from shell, so those two
  // must be declared after them.
  TempDir dir_;
  std::string db_ = dir_.file("icons.sqlite");
  FakeShell shell;
  Answers answers;
  // Four workers let jobs run side by side, which the slow-and-fast and hundreds-of-calls tests
  // depend on.
  App app{shell, Runtime::Options{.workers = 4}};
};

// The keys of a JSON object text in the order they are written.
std::string keys_of(const ordered_json& object) {
  // items() on an ordered_json walks keys in the order they were parsed, so the result mirrors the
  // answer text. For example, {"b":1,"a":2} gives "b,a"; a plain json would sort them.
  std::string out;
  // The comma goes only between keys: the first key is added when out is still empty.
  for (const auto& [key, value] : object.items()) out += (out.empty() ? "" : ",") + key;
  return out;
}

// Runs a table of calls through call() and compares each answer, then checks that none of the
// refused or failing calls wrote anything.
TEST_F(IconCommands, FrameCases) {
  // The hammer id is spliced as text into argument JSON that needs a real icon.
  const std::string hammer = std::to_string(id_of("hammer"));
  struct Case {
    std::string name;
    std::string args;      // JSON text
    std::string expected;  // exact answer, or a prefix ending in "…"
  };
  // Names must match byte for byte: a near name, a changed case or a trailing space is not handled
  // at all. Each refusal names one key and its command, as in "missing required key favorites"
  // when the key is spelled "favorite".
  const std::vector<Case> cases = {
      // Names.
      {"searc", "{}", "not handled"},
      {"Search", "{}", "not handled"},
      {"search ", "{}", "not handled"},
      {"search", "{}", "err:invalid args `query` for command `search`: command search missing required key query"},
      {"favor", "{}", "not handled"},
      {"purge_", "{}", "not handled"},
      {"libraries ", "{}", "not handled"},
      {"Libraries", "{}", "not handled"},
      {"library", "{}", "not handled"},
      {"restore_hidden_illustrationz", "{}", "not handled"},
      {"removed_library_previews_xxx", "{}", "not handled"},
      {"removed_library_preview_xxxx", "{}", "not handled"},   // 28 bytes, no such command
      {"removed_library_preview_xxxxx", "{}", "not handled"},  // 29 bytes
      // Missing keys, wrong types, ranges.
      {"search", R"({"query":"","favorites":false,"page":"2","style":"all","pageSize":10})",
       R"(err:invalid args `page` for command `search`: invalid type: string "2", expected u32)"},
      {"search", R"({"query":"","favorites":false,"page":-1,"style":"all","pageSize":10})",
       "err:invalid args `page` for command `search`: invalid value: integer `-1`, expected u32"},
      {"search", R"({"query":"","favorites":false,"page":0.5,"style":"all","pageSize":10})",
       "err:invalid args `page` for command `search`: invalid type: floating point `0.5`, expected u32"},
      {"search", R"({"query":"","favorites":false,"page":0,"style":"all","pageSize":4294967296})",
       "err:invalid args `pageSize` for command `search`: invalid value: integer `4294967296`, expected u32"},
      {"search", R"({"query":"","favorites":0,"page":0,"style":"all","pageSize":10})",
       "err:invalid args `favorites` for command `search`: invalid type: integer `0`, expected a boolean"},
      {"search", R"({"query":"","favorite":false,"page":0,"style":"all","pageSize":10})",
       "err:invalid args `favorites` for command `search`: command search missing required key favorites"},
      {"search", R"({"query":"","favorites":false,"page":0,"style":"all","page_size":10})",
       "err:invalid args `pageSize` for command `search`: command search missing required key pageSize"},
      {"similar_icons", R"({"id":"1"})",
       R"(err:invalid args `id` for command `similar_icons`: invalid type: string "1", expected i64)"},
      {"favorite", "{}", "err:invalid args `id` for command `favorite`: command favorite missing required key id"},
      {"favorite", R"({"id":"12","value":true})",
       R"(err:invalid args `id` for command `favorite`: invalid type: string "12", expected i64)"},
      {"favorite", R"({"id":)" + hammer + R"(,"value":1})",
       "err:invalid args `value` for command `favorite`: invalid type: integer `1`, expected a boolean"},
      {"favorite", R"({"id":9223372036854775808,"value":true})",
       "err:invalid args `id` for command `favorite`: invalid value: integer `9223372036854775808`, expected i64"},
      {"recent_icons", R"({"limit":4294967296})",
       "err:invalid args `limit` for command `recent_icons`: invalid value: integer `4294967296`, expected u32"},
      {"recent_icons", R"({"limit":-1})",
       "err:invalid args `limit` for command `recent_icons`: invalid value: integer `-1`, expected u32"},
      {"recent_icons", R"({"limit":2.5})",
       "err:invalid args `limit` for command `recent_icons`: invalid type: floating point `2.5`, expected u32"},
      {"remove_recent_icon", R"({"id":1.0})",
       "err:invalid args `id` for command `remove_recent_icon`: invalid type: floating point `1.0`, expected i64"},
      {"removed_library_preview", R"({"prefix":"tools","limit":"3"})",
       R"(err:invalid args `limit` for command `removed_library_preview`: invalid type: string "3", expected i64)"},
      {"set_icon_aliases", R"({"id":1,"labels":["a",2]})",
       "err:invalid args `labels` for command `set_icon_aliases`: invalid type: integer `2`, expected a string"},
      {"set_icon_aliases", R"({"id":1,"labels":"a"})",
       R"(err:invalid args `labels` for command `set_icon_aliases`: invalid type: string "a", expected a sequence)"},
      {"rename_library", R"({"prefix":1,"name":2})",
       "err:invalid args `prefix` for command `rename_library`: invalid type: integer `1`, expected a string"},
      {"record_recent_icon", R"({"id":1})",
       "err:invalid args `iconId` for command `record_recent_icon`: command record_recent_icon missing required key iconId"},
      {"remove_recent_icon", R"({"iconId":1})",
       "err:invalid args `id` for command `remove_recent_icon`: command remove_recent_icon missing required key id"},
      // A payload that is no object: every key is missing.
      {"remove_library", R"("tools")",
       "err:invalid args `prefix` for command `remove_library`: command remove_library missing required key prefix"},
      {"libraries", "[1,2]", "ok:[…"},
      // Optional keys null or missing; extra keys ignored.
      {"recent_icons", R"({"limit":null})", "ok:[]"},
      {"recent_icons", "{}", "ok:[]"},
      {"recent_icons", R"({"limit":0,"Limit":"x"})", "ok:[]"},
      {"removed_library_preview", R"({"prefix":"tools","limit":null})", "ok:[…"},
      {"library_usage", R"({"prefix":"tools","x":[1]})", "ok:{}"},
      {"removed_libraries", "null", "ok:[]"},
      {"clear_recent_icons", R"({"anything":true})", "ok:null"},
      // The data operation's error text, unchanged.
      {"search", R"({"query":"","favorites":false,"page":0,"style":"all","pageSize":0})", "err:Invalid page size"},
      {"search", R"({"query":"","favorites":false,"page":0,"style":"all","pageSize":601})", "err:Invalid page size"},
      {"search", R"({"query":"","favorites":false,"page":0,"style":"Line","pageSize":10})", "err:Invalid icon style"},
      {"similar_icons", R"({"id":999999})", "ok:[]"},
      {"remove_library", R"({"prefix":"nope"})", "err:图标库不存在"},
      {"rename_library", R"({"prefix":"tools","name":"  "})", "err:图标库名称需为 1–60 个字符"},
      {"rename_library", R"({"prefix":"nope","name":"x"})", "err:图标库不存在"},
      {"record_library_use", R"({"prefix":"tools","action":"Copy"})", "err:无效的图标使用类型"},
      {"set_icon_aliases", R"({"id":)" + hammer + R"(,"labels":["a","b","c","d","e","f","g","h","i","j","k","l","m"]})",
       "err:每个图标最多 12 个别名，每个不超过 40 字"},
  };
  // Each args text is parsed as JSON first, so it must be valid JSON even where the command then
  // refuses it.
  for (const auto& c : cases) {
    const std::string answer = call(c.name, json::parse(c.args));
    // A trailing "…" marks the expected text as a prefix, for answers whose full content does not
    // matter.
    if (c.expected.ends_with("…")) {
      // The ellipsis is more than one byte in UTF-8. Measuring it with the same literal strips
      // exactly it: "ok:[…" becomes "ok:[".
      const std::string prefix = c.expected.substr(0, c.expected.size() - std::string("…").size());
      EXPECT_TRUE(answer.starts_with(prefix)) << c.name << " " << c.args << "\n  got " << answer;
    } else {
      EXPECT_EQ(answer, c.expected) << c.name << " " << c.args;
    }
  }
  // The rejected calls changed nothing.
  EXPECT_EQ(sql("SELECT count(*) FROM icons WHERE favorite=1"), "0\n");
  // Both names are intact after the failed rename and remove calls.
  EXPECT_EQ(sql("SELECT name FROM libraries ORDER BY prefix"), "Alpha Shapes\nZed Tools\n");
}

// Walks every command that returns data, in an order where each step builds the state the next one
// reads. For each, it checks the exact key order of the answer.
TEST_F(IconCommands, EachResultShapeKeepsItsKeyOrder) {
  const auto hammer = id_of("hammer");
  const auto circle = id_of("circle");

  auto libraries = ordered_json::parse(ok_text("libraries", json::object()));
  ASSERT_EQ(libraries.size(), 2u);
  // "Alpha Shapes" sorts first by name.
  EXPECT_EQ(libraries[0]["prefix"], "shapes");  // by name: "Alpha Shapes" first
  EXPECT_EQ(keys_of(libraries[0]), "count,fillCount,license,lineCount,name,prefix,url");
  EXPECT_EQ(
      libraries[1].dump(),
      R"({"count":3,"fillCount":1,"license":"MIT","lineCount":1,"name":"Zed Tools","prefix":"tools","url":"https://l/"})");

  // Commands that only write answer with the JSON text "null".
  EXPECT_EQ(ok_text("favorite", {{"id", hammer}, {"value", true}}), "null");
  EXPECT_EQ(ok_text("record_recent_icon", {{"iconId", hammer}}), "null");
  auto recent = ordered_json::parse(ok_text("recent_icons", {{"limit", nullptr}}));
  ASSERT_EQ(recent.size(), 1u);
  // A recent entry has the same keys as a search item, in the same order.
  EXPECT_EQ(keys_of(recent[0]), "body,favorite,height,id,library,libraryName,license,licenseUrl,name,style,width");
  EXPECT_EQ(recent[0]["favorite"], true);
  // The body keeps its escaped quote through storage and the answer.
  EXPECT_EQ(recent[0]["body"], "<h a=\"1\"/>");

  // Given " Ring ", "round", "RING" and "": trimming and lowercasing make "ring" twice, the repeat
  // and the empty label are dropped, and ["ring","round"] is left in first-seen order.
  EXPECT_EQ(ok_text("set_icon_aliases", {{"id", circle}, {"labels", {" Ring ", "round", "RING", ""}}}), "null");
  EXPECT_EQ(ok_text("icon_aliases", {{"id", circle}}), R"(["ring","round"])");
  EXPECT_EQ(ok_text("icon_aliases", {{"id", hammer}}), "[]");

  // A "copy" counts under copies and an "export" under exports. library_usage then answers an
  // object keyed by prefix.
  EXPECT_EQ(ok_text("record_library_use", {{"prefix", "tools"}, {"action", "copy"}}), "null");
  EXPECT_EQ(ok_text("record_library_use", {{"prefix", "shapes"}, {"action", "export"}}), "null");
  EXPECT_EQ(ok_text("library_usage", json::object()),
            R"({"shapes":{"copies":0,"exports":1},"tools":{"copies":1,"exports":0}})");

  // A limit of 1 returns only circle. Its width and height come from the set's 16.
  auto preview = ordered_json::parse(ok_text("removed_library_preview", {{"prefix", "shapes"}, {"limit", 1}}));
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_EQ(preview[0].dump(),
            R"({"body":"<c/>","height":16,"id":)" + std::to_string(circle) + R"(,"name":"circle","width":16})");

  // Removing a set lists it under removed_libraries with custom false, and drops its icons from
  // the recent list.
  EXPECT_EQ(ok_text("remove_library", {{"prefix", "tools"}}), "null");
  auto removed = ordered_json::parse(ok_text("removed_libraries", json::object()));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].dump(),
            R"({"count":3,"custom":false,"license":"MIT","name":"Zed Tools","prefix":"tools","url":"https://l/"})");
  EXPECT_EQ(ok_text("recent_icons", json::object()), "[]");  // a removed set's icons leave the list
  // Restores the set, renames it, clears its recent entry and purges it. After the purge, only the
  // shapes row is left in libraries.
  EXPECT_EQ(ok_text("restore_library", {{"prefix", "tools"}}), "null");
  EXPECT_EQ(ok_text("rename_library", {{"prefix", "tools"}, {"name", " Tools "}}), "null");
  EXPECT_EQ(ok_text("remove_recent_icon", {{"id", hammer}}), "null");
  EXPECT_EQ(ok_text("recent_icons", json::object()), "[]");
  EXPECT_EQ(ok_text("purge_library", {{"prefix", "tools"}}), "null");
  EXPECT_EQ(ok_text("clear_recent_icons", json::object()), "null");
  EXPECT_EQ(sql("SELECT prefix FROM libraries"), "shapes\n");
}

// The largest accepted pageSize is 600; FrameCases shows 601 refused. With it, all 5 icons (3 + 2)
// fit on page 0.
TEST_F(IconCommands, SearchAnswersAndItsOptionalLibrary) {
  const json blank = {{"query", ""}, {"favorites", false}, {"page", 0}, {"style", "all"}, {"pageSize", 600}};
  auto all = ordered_json::parse(ok_text("search", blank));
  EXPECT_EQ(keys_of(all), "elapsedMs,items,matchedQuery,total");
  EXPECT_EQ(all["total"], 5);
  EXPECT_EQ(all["matchedQuery"], "");
  ASSERT_EQ(all["items"].size(), 5u);
  EXPECT_EQ(keys_of(all["items"][0]),
            "body,favorite,height,id,library,libraryName,license,licenseUrl,name,style,width");
  // With a blank query the items come by name: circle, hammer, saw-fill, saw-line, square.
  EXPECT_EQ(all["items"][0]["name"], "circle");  // blank query: by name

  json with_null = blank;
  // A null library means no filter, so the total stays 5. "shapes" narrows it to 2.
  with_null["library"] = nullptr;
  EXPECT_EQ(ordered_json::parse(ok_text("search", with_null))["total"], 5);
  json one_set = blank;
  one_set["library"] = "shapes";
  EXPECT_EQ(ordered_json::parse(ok_text("search", one_set))["total"], 2);
  json empty_text = blank;
  // An empty text is a filter, not a missing key, so it matches no set and the total is 0.
  empty_text["library"] = "";  // a text, not none: no set has that prefix
  EXPECT_EQ(ordered_json::parse(ok_text("search", empty_text))["total"], 0);

  json hammer = blank;
  hammer["query"] = "hammer";
  hammer["pageSize"] = 1;
  auto found = ordered_json::parse(ok_text("search", hammer));
  EXPECT_EQ(found["total"], 1);
  EXPECT_EQ(found["items"][0]["name"], "hammer");
  // matchedQuery echoes the text that found the match.
  EXPECT_EQ(found["matchedQuery"], "hammer");

  // Nothing to search for: the early answer, whatever the style.
  json punctuation = blank;
  // A query of only punctuation leaves nothing to search for. The early answer comes back even
  // with a style the full search would refuse, as "Line" is refused in FrameCases.
  punctuation["query"] = "!!!";
  punctuation["style"] = "bogus";
  auto early = ordered_json::parse(ok_text("search", punctuation));
  // The early answer has no matchedQuery key.
  EXPECT_EQ(keys_of(early), "elapsedMs,items,total");
  EXPECT_EQ(early["total"], 0);

  // A page far past the end: no items, the full count.
  json far = blank;
  // The largest u32 page is still answered with the full total and an empty list.
  far["page"] = 4294967295u;
  far["pageSize"] = 600;
  auto past = ordered_json::parse(ok_text("search", far));
  EXPECT_EQ(past["total"], 5);
  EXPECT_TRUE(past["items"].empty());
}

// The page's start-up call as it sends it.
const json kStartup = {{"query", ""}, {"library", nullptr}, {"favorites", false},
                       {"page", 0},   {"style", "all"},     {"pageSize", 480}};

// warm_first_search works out the start-up search before the page asks for it. The first call
// takes that answer, and the second computes its own.
TEST_F(IconCommands, TheStartUpSearchWorkedOutAheadHasTheShapeOfAnyAnswer) {
  warm_first_search(app, db_);
  auto ahead = ordered_json::parse(ok_text("search", kStartup));
  auto again = ordered_json::parse(ok_text("search", kStartup));
  // Only elapsedMs may differ between the two answers, so it is checked for being non-negative and
  // then erased.
  EXPECT_GE(ahead["elapsedMs"].get<double>(), 0.0);
  ahead.erase("elapsedMs");
  again.erase("elapsedMs");
  EXPECT_EQ(ahead.dump(), again.dump());
}

// Each case uses a fresh App whose start-up search is replaced by a stub answering {"ahead":1}.
// The first search's text then shows whether it was served from the answer worked out ahead.
TEST_F(IconCommands, OnlyACommandThatWritesTheDatabaseSpoilsTheSearchWorkedOutAhead) {
  const std::string hammer = std::to_string(id_of("hammer"));
  struct Case {
    const char* between;  // a command called between the start and the first search, or none
    const char* args;
    bool ahead;  // the first search is answered from the answer worked out ahead
  };
  // Reads such as libraries, recent_icons and get_global_shortcut leave the answer worked out
  // ahead in place. Any command that writes spoils it, even set_icon_aliases when its arguments
  // are then refused.
  const Case cases[] = {
      {nullptr, "", true},
      {"libraries", "{}", true},
      {"recent_icons", R"({"limit":10})", true},
      {"get_global_shortcut", "{}", true},
      {"favorite", R"({"id":)", false},
      {"rename_library", R"({"prefix":"tools","name":"Renamed"})", false},
      {"record_recent_icon", R"({"iconId":)", false},
      {"save_app_prefs", R"({"prefs":{}})", false},
      // Refused for its arguments, but on its way all the same.
      {"set_icon_aliases", R"({"id":"x"})", false},
  };
  for (const Case& c : cases) {
    // A new App per case gives each case an unspent start-up search. The shell, answers and
    // database file are shared.
    App fresh{shell, Runtime::Options{.workers = 2}};
    fresh.manage(AppState{db_});
    // start takes the runtime, the request the page sends at start-up, and the function that
    // produces the answer.
    fresh.first_search().start(
        fresh.runtime(), startup_search_request(),
        [](const store::SearchRequest&) -> Result<std::string> { return std::string(R"({"ahead":1})"); });
    // Asserts the name is handled and waits for the answer. It returns the raw text without an
    // "ok:" or "err:" prefix.
    auto send_to = [&](const std::string& name, const json& args) {
      const std::size_t index = answers.size();
      EXPECT_TRUE(invoke_handler(fresh, Call{name, args, "main", answers.responder(shell)}));
      EXPECT_TRUE(shell.run_until([&] { return answers.at(index).times > 0; })) << name;
      return answers.at(index).text;
    };
    if (c.between) {
      std::string args = c.args;
      // Args ending in ":" get the hammer id, and favorite also gets its value. For id 7,
      // favorite's text becomes {"id":7,"value":true}.
      if (args.ends_with(":")) args += hammer + (std::string(c.between) == "favorite" ? R"(,"value":true})" : "}");
      send_to(c.between, json::parse(args));
    }
    // The stub's text comes back only when nothing that writes ran in between.
    EXPECT_EQ(send_to("search", kStartup) == R"({"ahead":1})", c.ahead) << (c.between ? c.between : "nothing");
    // Only the first call may have it.
    EXPECT_NE(send_to("search", kStartup), R"({"ahead":1})");
  }
}

TEST_F(IconCommands, TheSearchWorkedOutAheadServesOnlyTheSameQuestion) {
  // The question asked first differs from the one worked out ahead, only in pageSize: 483 against
  // 480.
  app.first_search().start(
      app.runtime(), startup_search_request(),
      [](const store::SearchRequest&) -> Result<std::string> { return std::string(R"({"ahead":1})"); });
  json other = kStartup;
  other["pageSize"] = 483;
  EXPECT_NE(ok_text("search", other), R"({"ahead":1})");
  // The first search, even with another question, leaves no answer worked out ahead for a later
  // matching search.
  EXPECT_NE(ok_text("search", kStartup), R"({"ahead":1})");
}

TEST_F(IconCommands, WithoutAppStateNoJobRuns) {
  // This App never had AppState registered.
  App bare(shell, Runtime::Options{.workers = 1});
  const std::size_t index = answers.size();
  // The name is still handled; only the job's answer reports the missing state.
  ASSERT_TRUE(invoke_handler(bare, Call{"clear_recent_icons", json::object(), "main", answers.responder(shell)}));
  ASSERT_TRUE(shell.run_until([&] { return answers.at(index).times > 0; }));
  EXPECT_EQ(answers.at(index).text,
            "state not managed for command `clear_recent_icons`: AppState is not registered yet");
}

// Shows a call blocked on the database does not stop a read from being answered by another worker.
TEST_F(IconCommands, ASlowCallDoesNotHoldUpAFastOne) {
  // Another connection holds the write lock: favourite waits on it.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock on the other connection. Readers may still read, but
  // a writer must wait.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::size_t slow = send("favorite", {{"id", id_of("circle")}, {"value", true}});
  const std::size_t fast = send("libraries", json::object());
  ASSERT_TRUE(shell.run_until([&] { return answers.at(fast).times > 0; }));
  EXPECT_TRUE(answers.at(fast).ok);
  // The favourite is still unanswered while the lock is held.
  EXPECT_EQ(answers.at(slow).times, 0);  // still waiting for the lock
  // Committing and closing release the lock, so the waiting write can finish.
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  ASSERT_TRUE(shell.run_until([&] { return answers.at(slow).times > 0; }));
  EXPECT_EQ(answers.at(slow).text, "null");
  EXPECT_EQ(sql("SELECT favorite FROM icons WHERE name='circle'"), "1\n");
}

TEST_F(IconCommands, HundredsOfCallsAtOnceAreEachAnsweredOnce) {
  // Each round cycles through these four ids with i % 4.
  const std::vector<std::int64_t> ids = {id_of("hammer"), id_of("circle"), id_of("square"), id_of("saw-line")};
  std::vector<std::pair<std::size_t, std::string>> sent;  // index, what it expects
  // 100 rounds of eight calls each make 800 calls in all.
  constexpr int kRounds = 100;                            // eight calls each
  for (int i = 0; i < kRounds; ++i) {
    const auto id = ids[i % ids.size()];
    sent.emplace_back(send("favorite", {{"id", id}, {"value", i % 2 == 0}}), "null");
    sent.emplace_back(send("libraries", json::object()), "[");
    sent.emplace_back(send("search", {{"query", i % 2 ? "saw" : ""},
                                      {"library", nullptr},
                                      {"favorites", i % 3 == 0},
                                      {"page", 0},
                                      {"style", "all"},
                                      {"pageSize", 50}}),
                      "{\"elapsedMs\":");
    sent.emplace_back(send("record_recent_icon", {{"iconId", id}}), "null");
    sent.emplace_back(send("recent_icons", {{"limit", 10}}), "[");
    sent.emplace_back(send("icon_aliases", {{"id", id}}), "[");
    sent.emplace_back(send("record_library_use", {{"prefix", "shapes"}, {"action", "copy"}}), "null");
    // An id given as text is refused. The raw answer text begins with "invalid args `id`", with no
    // "err:" in front.
    sent.emplace_back(send("favorite", {{"id", "bad"}, {"value", true}}), "invalid args `id`");
  }
  // Waits up to two minutes for all 800 answers.
  ASSERT_TRUE(shell.run_until([&] { return answers.answered() == sent.size(); }, std::chrono::minutes(2)))
      << answers.answered() << " of " << sent.size();
  for (const auto& [index, expected] : sent) {
    auto a = answers.at(index);
    EXPECT_EQ(a.times, 1) << index;
    EXPECT_TRUE(a.text.starts_with(expected)) << index << ": " << a.text;
  }
  // One copy is recorded per round, so the sum is 100.
  EXPECT_EQ(sql("SELECT sum(copies) FROM library_usage"), std::to_string(kRounds) + "\n");
  // Recording the same id again keeps one row per icon, so four ids leave four rows.
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons"), "4\n");
  // Even 800 calls at once keep the runtime's blocking threads at 512 or fewer.
  EXPECT_LE(app.runtime().blocking_thread_count(), 512u);
}

}  // namespace
}  // namespace kemrit::app
