// The rule of the start-up search worked out ahead: only the first call, only
// when it asks the same, only when no write came in between.
#include "main/first_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace kemrit::app {
namespace {

// The start-up request except for page 1, so it counts as asking something else.
store::SearchRequest other_page() {
  store::SearchRequest request = startup_search_request();
  request.page = 1;
  return request;
}

// Only the very first take can get the answer worked out ahead, and only if it asks exactly the
// start-up request and no invalidate came first. Any take, answered or not, uses up the chance.
TEST(FirstSearch, OnlyTheFirstIdenticalCallBeforeAnyWrite) {
  enum Step { take_same, take_other, write };
  struct Case {
    const char* label;
    std::vector<Step> steps;
    std::vector<bool> answered;  // per take, in order
  };
  const Case cases[] = {
      {"first call asks the same", {take_same, take_same}, {true, false}},
      {"first call asks something else", {take_other, take_same}, {false, false}},
      {"a write before the first call", {write, take_same}, {false}},
      {"a write after the first call", {take_same, write, take_same}, {true, false}},
  };
  for (const Case& c : cases) {
    // Counts how often the search body actually ran.
    std::atomic<int> searches = 0;
    std::vector<bool> answered;
    {
      Runtime runtime(Runtime::Options{.workers = 1});
      FirstSearch first;
      first.start(runtime, startup_search_request(), [&](const store::SearchRequest& request) -> Result<std::string> {
        ++searches;
        // The start-up request asks for pages of 480.
        EXPECT_EQ(request.page_size, 480u);
        return std::string(R"({"ahead":true})");
      });
      for (Step step : c.steps) {
        if (step == write) {
          // A write makes the answer worked out ahead stale.
          first.invalidate();
          continue;
        }
        auto answer = first.take(step == take_same ? startup_search_request() : other_page());
        if (answer) {
          EXPECT_EQ(*answer, R"({"ahead":true})") << c.label;
        }
        answered.push_back(answer.has_value());
      }
    }  // the run time has ended (a search nobody took may never have run)
    EXPECT_EQ(answered, c.answered) << c.label;
    // The search is started once at most, however many takes follow.
    EXPECT_LE(searches.load(), 1) << c.label;
  }
}

TEST(FirstSearch, TheFirstCallWaitsForTheAnswerStillBeingWorkedOut) {
  Runtime runtime(Runtime::Options{.workers = 1});
  FirstSearch first;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  first.start(runtime, startup_search_request(), [released](const store::SearchRequest&) -> Result<std::string> {
    released.wait();
    return std::string("[1]");
  });
  // take blocks until the search it waits for has finished.
  auto taken = std::async(std::launch::async, [&] { return first.take(startup_search_request()); });
  // After 50 ms take is still blocked because the search is held back by released.
  EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(taken.get(), std::optional<std::string>("[1]"));
}

// A take with nothing started, a search that failed, or one that threw all give nullopt. Neither
// error reaches the caller.
TEST(FirstSearch, NothingAheadWhenNotStartedOrWhenWorkingItOutFailed) {
  Runtime runtime(Runtime::Options{.workers = 1});
  FirstSearch never_started;
  EXPECT_EQ(never_started.take(startup_search_request()), std::nullopt);

  FirstSearch failing;
  failing.start(runtime, startup_search_request(),
                [](const store::SearchRequest&) -> Result<std::string> { return fail("busy"); });
  EXPECT_EQ(failing.take(startup_search_request()), std::nullopt);

  FirstSearch throwing;
  throwing.start(runtime, startup_search_request(),
                 [](const store::SearchRequest&) -> Result<std::string> { throw std::runtime_error("no memory"); });
  EXPECT_EQ(throwing.take(startup_search_request()), std::nullopt);

  // A second start changes nothing.
  FirstSearch twice;
  twice.start(runtime, startup_search_request(),
              [](const store::SearchRequest&) -> Result<std::string> { return std::string("1"); });
  twice.start(runtime, startup_search_request(),
              [](const store::SearchRequest&) -> Result<std::string> { return std::string("2"); });
  EXPECT_EQ(twice.take(startup_search_request()), std::optional<std::string>("1"));
}

}  // namespace
}  // namespace kemrit::app
