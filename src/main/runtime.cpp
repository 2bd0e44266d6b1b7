/*
 * Runs command tasks on a Scheduler with a fixed set of workers over one queue, and jobs on a
 * BlockingPool that makes threads on demand. spawn goes to the scheduler; submit_blocking goes to
 * the pool, whose abandon callbacks are pushed back to the scheduler as tasks. The destructor
 * stops the pool before the scheduler, because cancelled entries land on the scheduler's queue and
 * must still run there. process_runtime makes one instance after tuning the allocator and SQLite.
 */
#include "main/runtime.h"

#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace kemrit::app {

std::string JoinError::text() const {
  const std::string task = "task " + std::to_string(task_id);
  switch (kind) {
    case Kind::panicked: return message ? task + " panicked with message " + *message : task + " panicked";
    case Kind::cancelled: return task + " was cancelled";
    case Kind::not_started: return task + " could not start a thread: " + message.value_or("unknown error");
  }
  // Reached only by a Kind value outside the enumerators.
  return task + " panicked";
}

// Rethrows the exception being handled to test its type, so it must be called from inside a catch
// handler. The outer catch swallows other types as well as a failed copy of the message.
std::optional<std::string> detail::current_exception_message() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      return std::string(e.what());
    } catch (const std::string& s) {
      return s;
    } catch (const char* s) {
      return std::string(s);
    }
  } catch (...) {
    // No readable message, or no memory left to copy it.
  }
  return std::nullopt;
}

namespace {

// KEMRIT_WORKER_THREADS must be wholly a positive decimal: "4" gives 4, while "4x", "0", "" or
// "-1" fall back to the online processor count, or 1 when that is unknown.
std::size_t default_worker_count() {
  if (const char* env = std::getenv("KEMRIT_WORKER_THREADS")) {
    std::string_view text(env);
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size() && n > 0) return n;
  }
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

}  // namespace

// A fixed set of workers over one queue. Stopping runs the queue empty first,
// so an outcome handed over during shutdown still reaches its caller.
struct Runtime::Scheduler {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool stopping = false;
  std::vector<std::thread> workers;

  explicit Scheduler(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      try {
        workers.emplace_back([this] { work(); });
      } catch (const std::system_error& e) {
        // Only a failure on the first thread aborts; after that the scheduler runs with however
        // many started.
        if (!workers.empty()) break;  // fewer workers still serve
        std::fprintf(stderr, "could not start the run time: %s\n", e.what());
        std::abort();
      }
    }
  }

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      // The queue is checked before stopping, so after stop() a worker leaves only once the queue
      // is empty.
      wake.wait(lock, [this] { return !queue.empty() || stopping; });
      if (queue.empty()) return;
      auto task = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      try {
        task();
      } catch (...) {
        // A task answers its own call; what escapes it must not end the worker.
      }
      // The task's captures are destroyed before the lock is retaken, so a destructor that pushes
      // a task cannot deadlock.
      task = nullptr;
      lock.lock();
    }
  }

  void push(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(task));
    }
    wake.notify_one();
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (auto& worker : workers) worker.join();
    workers.clear();
  }
};

// Threads made when a job finds no idle thread, up to the limit; beyond it
// jobs wait in the queue. An idle thread ends after the keep-alive time.
struct Runtime::BlockingPool {
  struct Entry {
    std::function<void()> run;
    std::function<void(JoinError)> abandon;
  };

  Runtime& owner;
  const std::size_t max_threads;
  const std::chrono::milliseconds keep_alive;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable all_ended;
  std::deque<Entry> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
  std::map<std::thread::id, std::thread> live;
  std::vector<std::thread> ended;  // joined by the next submit or by stop

  BlockingPool(Runtime& runtime, std::size_t max, std::chrono::milliseconds keep)
      : owner(runtime), max_threads(max == 0 ? 1 : max), keep_alive(keep) {}

  void abandon(Entry entry, JoinError error) {
    owner.scheduler_->push(
        [abandon = std::move(entry.abandon), error = std::move(error)]() mutable { abandon(std::move(error)); });
  }

  // Threads that ended earlier are joined at the end, outside the lock.
  void submit(Entry entry) {
    std::vector<std::thread> to_join;
    std::unique_lock lock(mutex);
    to_join.swap(ended);
    if (stopping) {
      lock.unlock();
      abandon(std::move(entry), JoinError{0, JoinError::Kind::cancelled, std::nullopt});
    } else {
      queue.push_back(std::move(entry));
      // No thread is made when the idle threads cover the queue, or at the limit; e.g. 2 idle and
      // 2 queued wakes one, while 1 idle and 2 queued makes a thread. The new thread cannot reach
      // its own live lookup before emplace, because submit holds the mutex until after it.
      if (idle >= queue.size() || threads >= max_threads) {
        lock.unlock();
        wake.notify_one();
      } else {
        try {
          std::thread thread([this] { work(); });
          live.emplace(thread.get_id(), std::move(thread));
          ++threads;
          lock.unlock();
        } catch (const std::system_error& e) {
          // A failed thread start abandons the entry as not_started only when no pool thread is
          // alive; otherwise it stays queued.
          if (threads > 0) {
            lock.unlock();  // a running thread will take it later
          } else {
            Entry stuck = std::move(queue.back());
            queue.pop_back();
            lock.unlock();
            abandon(std::move(stuck), JoinError{0, JoinError::Kind::not_started, std::string(e.what())});
          }
        }
      }
    }
    for (auto& thread : to_join) thread.join();
  }

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (!queue.empty()) {
        Entry entry = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        try {
          entry.run();
        } catch (...) {
          // run() delivers every outcome itself; nothing may end the thread.
        }
        entry = Entry{};
        lock.lock();
        continue;
      }
      if (stopping) break;
      ++idle;
      // A timeout with no work and no stop ends the thread after keep_alive of idleness; stopping
      // with an empty queue ends it too.
      bool woken = wake.wait_for(lock, keep_alive, [this] { return !queue.empty() || stopping; });
      --idle;
      if (!woken) break;
    }
    // A thread cannot join itself, so it moves its own handle to ended for submit or stop to join.
    auto self = live.find(std::this_thread::get_id());
    ended.push_back(std::move(self->second));
    live.erase(self);
    if (--threads == 0) all_ended.notify_all();
  }

  // Queued entries are abandoned as cancelled outside the lock, running entries finish, and stop
  // waits for the thread count to reach zero before joining.
  void stop() {
    std::deque<Entry> never_run;
    std::unique_lock lock(mutex);
    stopping = true;
    never_run.swap(queue);
    wake.notify_all();
    lock.unlock();
    for (auto& entry : never_run) {
      abandon(std::move(entry), JoinError{0, JoinError::Kind::cancelled, std::nullopt});
    }
    lock.lock();
    all_ended.wait(lock, [this] { return threads == 0; });
    std::vector<std::thread> to_join;
    to_join.swap(ended);
    lock.unlock();
    for (auto& thread : to_join) thread.join();
  }

  std::size_t count() const {
    std::lock_guard lock(mutex);
    return threads;
  }
};

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options)
    : scheduler_(std::make_unique<Scheduler>(options.workers ? options.workers : default_worker_count())),
      pool_(std::make_unique<BlockingPool>(*this, options.max_blocking_threads, options.keep_alive)) {}

Runtime::~Runtime() {
  // The pool first: its last outcomes still need the scheduler.
  pool_->stop();
  scheduler_->stop();
}

void Runtime::spawn(std::function<void()> task) { scheduler_->push(std::move(task)); }

void Runtime::submit_blocking(std::function<void()> run, std::function<void(JoinError)> abandon) {
  pool_->submit(BlockingPool::Entry{std::move(run), std::move(abandon)});
}

// The number of workers that started, read without the lock; it stays fixed from construction
// until stop.
std::size_t Runtime::worker_count() const { return scheduler_->workers.size(); }

std::size_t Runtime::blocking_thread_count() const { return pool_->count(); }

void tune_process_for_jobs() {
  constexpr int kTrimThreshold = 4 * 1024 * 1024;
  ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  // SQLITE_MISUSE once SQLite is in use: then it simply stays as it was.
  (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

// Made with new and never deleted, so no destructor runs at exit; the static initialiser runs once
// even when first calls race.
Runtime& process_runtime() {
  static Runtime* runtime = [] {
    tune_process_for_jobs();
    return new Runtime();
  }();
  return *runtime;
}

}  // namespace kemrit::app
