#include "main/first_search.h"

namespace kemrit::app {

// The page's STARTUP_SEARCH (ui/src/features/icons/startup_search.js) asks
// the same; if the two part, the answer worked out ahead is never taken.
store::SearchRequest startup_search_request() {
  return store::SearchRequest{
      .query = "", .library = std::nullopt, .favorites = false, .page = 0, .style = "all", .page_size = 480};
}

void FirstSearch::start(Runtime& runtime, store::SearchRequest request, SearchText search) {
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    request_ = request;
    answer_ = promise->get_future();
  }
  runtime.spawn_blocking<std::optional<std::string>>(
      [request = std::move(request), search = std::move(search)]() -> std::optional<std::string> {
        auto text = search(request);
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
  request_.reset();
  answer_ = {};
}

std::optional<std::string> FirstSearch::take(const store::SearchRequest& request) {
  std::future<std::optional<std::string>> answer;
  {
    std::lock_guard lock(mutex_);
    if (!request_) return std::nullopt;
    const bool same = *request_ == request;
    // Only the first call may have it.
    request_.reset();
    answer = std::move(answer_);
    if (!same) return std::nullopt;
  }
  return answer.get();
}

}  // namespace kemrit::app
