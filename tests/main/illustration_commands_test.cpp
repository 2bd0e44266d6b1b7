// The illustration and custom-set commands through the dispatcher, where the
// driver cannot reach: scan_svg_paths runs without AppState, the others not.
#include <gtest/gtest.h>

#include <fstream>

#include "main/dispatcher.h"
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
  EXPECT_EQ(scan.text, R"({"items":[{"name":"a","svg":"<svg/>"}],"suggestedName":")" +
                           dir.path().filename().string() + R"("})");
  auto missing = call("scan_svg_paths", json::object());
  EXPECT_EQ(missing.text,
            "invalid args `paths` for command `scan_svg_paths`: command scan_svg_paths missing required key paths");

  for (const char* name : {"illustration_favorites", "illustration_favorite", "imported_illustrations",
                           "import_illustrations", "remove_illustration", "restore_illustration", "purge_illustration",
                           "hidden_illustrations", "restore_hidden_illustrations", "trashed_illustrations",
                           "import_custom_icons"}) {
    auto answer = call(name, json::object());
    EXPECT_FALSE(answer.ok) << name;
    EXPECT_EQ(answer.text, std::string("state not managed for command `") + name +
                               "`: AppState is not registered yet");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no database appeared
}

}  // namespace
}  // namespace kemrit::app
