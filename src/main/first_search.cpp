#include "main/first_search.h"

namespace kemrit::app {
namespace {

bool same_request(const store::SearchRequest& a, const store::SearchRequest& b) {
  return a.query == b.query && a.library == b.library && a.favorites == b.favorites && a.page == b.page &&
         a.style == b.style && a.page_size == b.page_size;
}

}  // namespace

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
    answer_ = promise->get_future().share();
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
}

std::optional<std::string> FirstSearch::take(const store::SearchRequest& request) {
  std::shared_future<std::optional<std::string>> answer;
  {
    std::lock_guard lock(mutex_);
    if (!request_) return std::nullopt;
    const bool same = same_request(*request_, request);
    request_.reset();  // only the first call may have it
    if (!same) return std::nullopt;
    answer = answer_;
  }
  return answer.get();
}

}  // namespace kemrit::app
