// The illustration and custom-set commands through the dispatcher, where the
// driver cannot reach: scan_svg_paths runs without AppState, the others not;
// the favourite list's answer for rows the commands themselves never write.
#include <gtest/gtest.h>

#include <fstream>

#include "main/dispatcher.h"
#include "main/frame.h"
#include "store/db.h"
#include "store/illustrations.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"

namespace kemrit::app {
namespace {

using nlohmann::json;
using testing::Answers;
using testing::FakeShell;

TEST(IllustrationCommands, ScanNeedsNoAppStateAndTheOthersDo) {
  FakeShell shell;
  Answers answers;
  App bare(shell, Runtime::Options{.workers = 1});
  testing::TempDir dir;
  std::ofstream(dir.file("a.svg")) << "<svg/>";

  auto call = [&](const std::string& name, const json& args) {
    const std::size_t index = answers.size();
    EXPECT_TRUE(invoke_handler(bare, Call{name, args, "main", answers.responder(shell)})) << name;
    EXPECT_TRUE(shell.run_until([&] { return answers.at(index).times > 0; })) << name;
    return answers.at(index);
  };
  auto scan = call("scan_svg_paths", {{"paths", {dir.file("a.svg")}}});
  EXPECT_TRUE(scan.ok);
  EXPECT_EQ(scan.text,
            R"({"items":[{"name":"a","svg":"<svg/>"}],"suggestedName":")" + dir.path().filename().string() + R"("})");
  auto missing = call("scan_svg_paths", json::object());
  EXPECT_EQ(missing.text,
            "invalid args `paths` for command `scan_svg_paths`: command scan_svg_paths missing required key paths");

  for (const char* name :
       {"illustration_favorites", "illustration_favorite", "imported_illustrations", "import_illustrations",
        "remove_illustration", "restore_illustration", "purge_illustration", "hidden_illustrations",
        "restore_hidden_illustrations", "trashed_illustrations", "import_custom_icons"}) {
    auto answer = call(name, json::object());
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.text, std::string("state not managed for command `") + name + "`: AppState is not registered yet");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no database appeared
}

// The list is written while it is read; its answer must stay what writing
// the whole list after reading it gives, errors and their precedence included.
TEST(IllustrationCommands, FavouritesAnswerAsTheListReadFirstWould) {
  FakeShell shell;
  Answers answers;
  App app(shell, Runtime::Options{.workers = 1});
  testing::TempDir dir;
  const std::string db = dir.file("icons.sqlite");
  ASSERT_TRUE(store::init_db(db));
  app.manage(AppState{db});

  auto favourites = [&] {
    const std::size_t index = answers.size();
    EXPECT_TRUE(invoke_handler(app, Call{"illustration_favorites", json::object(), "main", answers.responder(shell)}));
    EXPECT_TRUE(shell.run_until([&] { return answers.at(index).times > 0; }));
    return answers.at(index);
  };
  auto expected = [&]() -> Result<std::string> {
    auto ids = store::illustration_favorites_job(db);
    if (!ids) return fail(ids.error());
    return write_json_texts(*ids);
  };
  auto check = [&](const char* label) {
    auto answer = favourites();
    auto want = expected();
    EXPECT_EQ(answer.ok, want.has_value()) << label;
    EXPECT_EQ(answer.text, want ? *want : want.error()) << label;
    return answer;
  };

  EXPECT_EQ(check("none").text, "[]");
  testing::raw_sql(db,
                   "INSERT INTO illustration_favorites VALUES ('b/2'),('a/1'),('q\"uote/\\'),"
                   "(CAST(X'632F0A09E4B8AD' AS TEXT)),('')");
  EXPECT_EQ(check("texts").text, "[\"\",\"a/1\",\"b/2\",\"c/\\n\\t中\",\"q\\\"uote/\\\\\"]");

  // Not UTF-8: the writer's own message.
  testing::raw_sql(db, "INSERT INTO illustration_favorites VALUES (CAST(X'642FFF' AS TEXT))");
  EXPECT_FALSE(check("not utf-8").ok);

  // A blob sorts after every text: the reading error still wins over the
  // writing error met before it.
  testing::raw_sql(db, "INSERT INTO illustration_favorites VALUES (X'00')");
  EXPECT_EQ(check("blob").text, "Invalid column type Blob at index: 0, name: id");
}

}  // namespace
}  // namespace kemrit::app
