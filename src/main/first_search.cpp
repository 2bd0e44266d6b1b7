#include "main/first_search.h"

namespace kemrit::app {

SearchArgs startup_search_args() {
  return SearchArgs{
      .query = "", .library = std::nullopt, .favorites = false, .page = 0, .style = "all", .page_size = 480};
}

void FirstSearch::start(Runtime& runtime, SearchArgs args, SearchText search) {
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    args_ = args;
    answer_ = promise->get_future().share();
  }
  runtime.spawn_blocking<std::optional<std::string>>(
      [args = std::move(args), search = std::move(search)]() -> std::optional<std::string> {
        auto text = search(args);
        if (!text) return std::nullopt;
        return std::move(*text);
      },
      [promise](std::expected<std::optional<std::string>, JoinError> outcome) {
        // A job that threw or never ran leaves the call to search itself.
        promise->set_value(outcome ? std::move(*outcome) : std::nullopt);
      });
}

void FirstSearch::invalidate() {
  std::lock_guard lock(mutex_);
  args_.reset();
}

std::optional<std::string> FirstSearch::take(const SearchArgs& args) {
  std::shared_future<std::optional<std::string>> answer;
  {
    std::lock_guard lock(mutex_);
    if (!args_) return std::nullopt;
    const bool same = *args_ == args;
    args_.reset();  // only the first call may have it
    if (!same) return std::nullopt;
    answer = answer_;
  }
  return answer.get();
}

}  // namespace kemrit::app
