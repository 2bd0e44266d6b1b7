#pragma once
// The page's start-up search, worked out ahead. The setup step starts it on
// the blocking pool as soon as the database is ready, while the page is still
// loading; the page's first `search` call is answered from it when it asks
// exactly that and no command that writes the database came in between.
// Every other call searches as always.
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.h"
#include "main/runtime.h"
#include "store/search.h"

namespace kemrit::app {

// What the page asks at start: the empty query over every set, favourites
// off, page 0, all styles, 480 icons (the page size of 10 columns).
store::SearchRequest startup_search_request();

// One search's answer as JSON text.
using SearchText = std::function<Result<std::string>(const store::SearchRequest&)>;

class FirstSearch {
 public:
  // Runs `search` for `request` on `runtime`'s blocking pool; only the first
  // start counts.
  void start(Runtime& runtime, store::SearchRequest request, SearchText search);

  // A command that may write the database is on its way: an answer worked
  // out before it may be out of date, so none is given.
  void invalidate();

  // For each `search` call, on the pool: the first call takes the answer
  // worked out ahead when it asks the same and nothing invalidated it, and
  // waits for it while it is still being worked out. None for any other call,
  // and when working it out failed (the call then searches itself).
  std::optional<std::string> take(const store::SearchRequest& request);

 private:
  std::mutex mutex_;
  bool started_ = false;
  // Both none once taken or invalidated: the answer's text is handed over,
  // or let go, not kept for the life of the process.
  std::optional<store::SearchRequest> request_;
  std::future<std::optional<std::string>> answer_;
};

}  // namespace kemrit::app
