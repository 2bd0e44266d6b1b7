#pragma once
// A headless stand-in for the desktop shell: a "main thread" (the thread that
// made it) with a queue that pump()/run_until() work off, windows as flags,
// and a record of every shortcut, event and drag. Unit tests, the command
// driver and the benchmark use it.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "main/shell.h"

namespace kemrit::testing {

struct FakeWindow {
  bool visible = true;
  bool focused = true;
  bool minimized = false;
  bool on_top = false;
};

class FakeShell : public app::Shell {
 public:
  FakeShell() : main_thread_(std::this_thread::get_id()) { windows_["main"] = FakeWindow{}; }

  // --- what the tests set up and look at (main thread only, unless noted) ---
  std::map<std::string, FakeWindow, std::less<>> windows_;
  bool accept_posts_ = true;          // false: every hand-over fails
  std::string refuse_registration_;   // not empty: register_shortcut fails with it
  std::string refuse_always_on_top_;  // not empty: set_always_on_top fails with it
  bool fail_window_queries_ = false;  // is_visible / is_focused fail
  std::vector<app::Shortcut> registered_;
  int unregister_calls_ = 0;
  std::vector<std::string> events_;                         // emitted event names
  std::vector<std::pair<std::string, std::string>> drags_;  // (window, path)
  std::vector<std::string> window_ops_;                     // "hide main", "show main", ...

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // Runs what has been handed to the main thread so far.
  void pump() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  // Works off the main-thread queue until `done` holds or the time is up.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      pump();
      if (done()) return true;
      std::unique_lock lock(mutex_);
      if (queue_.empty() && arrived_.wait_until(lock, deadline) == std::cv_status::timeout) {
        lock.unlock();
        pump();
        return done();
      }
    }
  }

  // --- Shell ---
  bool post_to_main_thread(std::function<void()> task) override {
    if (!accept_posts_) return false;
    if (on_main_thread()) {
      task();
      return true;
    }
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    arrived_.notify_all();
    return true;
  }

  bool has_window(std::string_view label) override { return windows_.find(label) != windows_.end(); }

  Result<bool> window_is_visible(std::string_view label) override {
    if (fail_window_queries_) return fail("query failed");
    auto w = window(label);
    if (!w) return fail("no window");
    return w->visible && !w->minimized;
  }
  Result<bool> window_is_focused(std::string_view label) override {
    if (fail_window_queries_) return fail("query failed");
    auto w = window(label);
    if (!w) return fail("no window");
    return w->focused;
  }
  Result<void> window_hide(std::string_view label) override {
    return op("hide", label, [](FakeWindow& w) { w.visible = false, w.focused = false; });
  }
  Result<void> window_show(std::string_view label) override {
    return op("show", label, [](FakeWindow& w) { w.visible = true; });
  }
  Result<void> window_unminimize(std::string_view label) override {
    return op("unminimize", label, [](FakeWindow& w) { w.minimized = false; });
  }
  Result<void> window_set_focus(std::string_view label) override {
    return op("focus", label, [](FakeWindow& w) { w.focused = true; });
  }
  Result<void> window_set_always_on_top(std::string_view label, bool on_top) override {
    if (!refuse_always_on_top_.empty()) return fail(refuse_always_on_top_);
    return op(on_top ? "pin" : "unpin", label, [on_top](FakeWindow& w) { w.on_top = on_top; });
  }

  Result<void> emit(std::string_view event, const nlohmann::json&) override {
    events_.emplace_back(event);
    return {};
  }

  Result<void> unregister_all_shortcuts() override {
    ++unregister_calls_;
    registered_.clear();
    return {};
  }
  Result<void> register_shortcut(const app::Shortcut& shortcut) override {
    if (!on_main_thread()) return fail("registered off the main thread");
    if (!refuse_registration_.empty()) return fail(refuse_registration_);
    registered_.push_back(shortcut);
    return {};
  }

  void start_file_drag(std::string_view window_label, const std::string& path) override {
    drags_.emplace_back(std::string(window_label), path);
  }

 private:
  FakeWindow* window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : &it->second;
  }
  template <class Change>
  Result<void> op(const char* name, std::string_view label, Change change) {
    window_ops_.push_back(std::string(name) + " " + std::string(label));
    auto w = window(label);
    if (!w) return fail("no window");
    change(*w);
    return {};
  }

  std::thread::id main_thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> queue_;
};

// Keeps every answer of the calls it was given; thread-safe.
class Answers {
 public:
  struct Answer {
    bool ok = false;
    std::string text;  // the JSON text, or the error text
    int times = 0;     // how often this call was answered
    bool on_main_thread = false;
  };

  // A responder for one more call; its answers land at `index`.
  std::shared_ptr<app::Responder> responder(const FakeShell& shell) {
    std::lock_guard lock(mutex_);
    answers_.emplace_back();
    return std::make_shared<Slot>(*this, shell, answers_.size() - 1);
  }

  std::size_t answered() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  Answer at(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return answers_[i];
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  class Slot : public app::Responder {
   public:
    Slot(Answers& owner, const FakeShell& shell, std::size_t i) : owner_(owner), shell_(shell), i_(i) {}
    void resolve(std::string json_text) override { owner_.record(i_, true, std::move(json_text), shell_); }
    void reject(std::string error_text) override { owner_.record(i_, false, std::move(error_text), shell_); }

   private:
    Answers& owner_;
    const FakeShell& shell_;
    std::size_t i_;
  };

  void record(std::size_t i, bool ok, std::string text, const FakeShell& shell) {
    std::lock_guard lock(mutex_);
    Answer& a = answers_[i];
    if (a.times++ == 0) ++count_;
    a.ok = ok;
    a.text = std::move(text);
    a.on_main_thread = shell.on_main_thread();
  }

  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::size_t count_ = 0;
};

}  // namespace kemrit::testing
