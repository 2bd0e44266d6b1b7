// The catalog, update-check and logo commands through the dispatcher: the
// state they take, their argument frames and the exact text of each answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "main/dispatcher.h"
#include "store/db.h"
#include "store/install.h"
#include "support/env_var.h"
#include "support/fake_shell.h"
#include "support/https_harness.h"
#include "support/temp_dir.h"

namespace kemrit::app {
namespace {

using nlohmann::json;
using testing::Answers;
using testing::EnvVar;
using testing::FakeShell;
using testing::HttpsHarness;
using testing::TempDir;

const json kIcons = {{"prefix", "demo"}, {"icons", {{"a", {{"body", "<a/>"}}}, {"b", {{"body", "<b/>"}}}}}};
const json kInfo = {{"name", "Demo"}, {"license", {{"title", "MIT"}, {"url", "https://example.com/l"}}}};

class CatalogCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store::init_db(db_));
    json installed = kIcons;
    installed["info"] = kInfo;
    ASSERT_TRUE(store::install_collection(db_, installed));
    harness_.set_routes({
        {{"path", "/mirror1/npm/@iconify-json/demo/icons.json"}, {"json", kIcons}},
        {{"path", "/mirror1/npm/@iconify-json/demo/info.json"}, {"json", kInfo}},
        {{"path", "/api/collections"},
         {"json",
          {{"demo",
            {{"name", "Demo"},
             {"total", 2},
             {"license", {{"title", "MIT"}, {"url", "u"}}},
             {"author", {{"url", "https://site.kemrit.test/"}}}}},
           {"abc", {{"name", "abc"}}}}}},
        {{"path", "/"}, {"host", "site.kemrit.test"}, {"body", "<link rel=icon href=/i.svg>"}},
        {{"path", "/i.svg"}, {"body", "<svg/>"}},
    });
  }

  std::string call(const std::string& name, const json& args) {
    const std::size_t index = answers_.size();
    EXPECT_TRUE(invoke_handler(app_, Call{name, args, "main", answers_.responder(shell_)}));
    EXPECT_TRUE(shell_.run_until([&] { return answers_.at(index).times > 0; })) << name << " never answered";
    auto answer = answers_.at(index);
    EXPECT_EQ(answer.times, 1);
    return (answer.ok ? "ok:" : "err:") + answer.text;
  }

  HttpsHarness harness_;
  EnvVar network_{"KEMRIT_TEST_NETWORK",
                  harness_.network_file(
                      {{"connectTo", {"::127.0.0.1:" + std::to_string(harness_.port())}}, {"allowLoopback", true}})};
  TempDir dir_;
  std::string db_ = dir_.file("icons.sqlite");
  FakeShell shell_;
  Answers answers_;
  App app_{shell_, Runtime::Options{.workers = 2}};
};

TEST_F(CatalogCommands, EachTakesAppStateFirst) {
  for (const char* name : {"catalog", "check_library_update", "library_logo"}) {
    EXPECT_EQ(call(name, json::object()),
              "err:state not managed for command `" + std::string(name) + "`: AppState is not registered yet");
  }
  EXPECT_TRUE(harness_.requested_paths().empty());
}

TEST_F(CatalogCommands, Answers) {
  app_.manage(AppState{db_});
  struct Row {
    const char* name;
    json args;
    std::string answer;
  };
  const Row rows[] = {
      {"check_library_update", {{"prefix", "demo"}}, "ok:false"},
      {"check_library_update", {{"prefix", "demo"}, {"background", true}}, "ok:false"},
      {"check_library_update", {{"prefix", "demo"}, {"background", false}}, "ok:false"},
      {"check_library_update", {{"prefix", "demo"}, {"background", nullptr}}, "ok:false"},
      {"check_library_update",
       {{"prefix", "demo"}, {"background", "true"}},
       "err:invalid args `background` for command `check_library_update`: invalid type: string \"true\", expected a boolean"},
      {"check_library_update", json::object(),
       "err:invalid args `prefix` for command `check_library_update`: command check_library_update missing required key prefix"},
      {"check_library_update", {{"prefix", "Demo"}}, "err:图标库标识无效"},
      {"catalog", json::object(),
       R"(ok:[{"count":null,"license":null,"name":"abc","prefix":"abc","url":null},)"
       R"({"count":2,"license":"MIT","name":"Demo","prefix":"demo","url":"u"}])"},
      {"library_logo", {{"prefix", "demo"}}, "ok:\"data:image/svg+xml;base64,PHN2Zy8+\""},
      {"library_logo", {{"prefix", "abc"}}, "err:Bad scheme"},
      {"library_logo", {{"prefix", "demo-"}}, "err:No website for this collection"},
      {"library_logo", {{"prefix", "a_b"}}, "err:Invalid library prefix"},
      {"library_logo",
       {{"prefix", 5}},
       "err:invalid args `prefix` for command `library_logo`: invalid type: integer `5`, expected a string"},
  };
  for (const Row& row : rows) EXPECT_EQ(call(row.name, row.args), row.answer) << row.name << " " << row.args.dump();

  // A set of another edition answers true; one never installed, the store's text.
  json changed = kIcons;
  changed["icons"]["c"] = {{"body", "<c/>"}};
  harness_.set_routes({{{"path", "/mirror1/npm/@iconify-json/demo/icons.json"}, {"json", changed}},
                       {{"path", "/mirror1/npm/@iconify-json/demo/info.json"}, {"json", kInfo}}});
  EXPECT_EQ(call("check_library_update", {{"prefix", "demo"}}), "ok:true");
  json other = kIcons;
  other["prefix"] = "other";
  harness_.set_routes({{{"path", "/mirror1/npm/@iconify-json/other/icons.json"}, {"json", other}},
                       {{"path", "/mirror1/npm/@iconify-json/other/info.json"}, {"json", kInfo}}});
  EXPECT_EQ(call("check_library_update", {{"prefix", "other"}}), "err:Query returned no rows");
}

}  // namespace
}  // namespace kemrit::app
