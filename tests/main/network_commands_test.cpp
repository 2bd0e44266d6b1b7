// The network commands' frames through the dispatcher: which state they take
// and that the prefix is checked before anything is fetched.
#include <gtest/gtest.h>

#include <string>

#include "main/dispatcher.h"
#include "support/env_var.h"
#include "support/fake_shell.h"
#include "support/https_harness.h"

namespace kemrit::app {
namespace {

using nlohmann::json;
using testing::Answers;
using testing::EnvVar;
using testing::FakeShell;
using testing::HttpsHarness;

std::string call(App& app, FakeShell& shell, Answers& answers, const std::string& name, const json& args) {
  const std::size_t index = answers.size();
  EXPECT_TRUE(invoke_handler(app, Call{name, args, "main", answers.responder(shell)}));
  EXPECT_TRUE(shell.run_until([&] { return answers.at(index).times > 0; })) << name << " never answered";
  auto answer = answers.at(index);
  EXPECT_EQ(answer.times, 1);
  return (answer.ok ? "ok:" : "err:") + answer.text;
}

// Before the setup step registered AppState: check_app_update needs none,
// install does and fetches nothing without it.
TEST(NetworkCommands, OnlyInstallTakesAppState) {
  HttpsHarness harness(json::array({{{"path", "/site/version.json"}, {"json", {{"version", "0.0.1"}}}}}));
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());
  FakeShell shell;
  Answers answers;
  App app(shell, Runtime::Options{.workers = 2});

  const std::string update = call(app, shell, answers, "check_app_update", json::object());
  ASSERT_TRUE(update.starts_with("ok:")) << update;
  EXPECT_EQ(json::parse(update.substr(3)).at("hasUpdate"), false);

  EXPECT_EQ(call(app, shell, answers, "install", {{"prefix", "lucide"}}),
            "err:state not managed for command `install`: AppState is not registered yet");
  EXPECT_EQ(harness.requested_paths(), std::vector<std::string>{"/site/version.json"});
}

}  // namespace
}  // namespace kemrit::app
