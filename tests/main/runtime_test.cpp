/*
 * Tests the Runtime's scheduler workers and its on-demand blocking pool: spawn_blocking runs a job
 * on a pool thread and hands its value, or a JoinError, to a sink that then runs on a scheduler
 * worker. Outcomes and Gate are shared between the test thread and the jobs, each guarded by its
 * own mutex. Outcomes records every delivery in order, and Gate holds jobs inside the pool so that
 * thread counts, concurrency and shutdown order can be watched from outside. The cases cover error
 * texts, the thread limit, the keep-alive, cancellation at shutdown, once-only delivery under load
 * and task ids.
 */
#include "main/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kemrit::app {
namespace {

using namespace std::chrono_literals;

// Collects job outcomes delivered by the run time.
struct Outcomes {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::expected<int, JoinError>> list;

  // Each call returns a new function that captures this, so the Outcomes must outlive every job
  // given its sink; notify_all wakes any wait_for.
  std::function<void(std::expected<int, JoinError>)> sink() {
    return [this](std::expected<int, JoinError> outcome) {
      std::lock_guard lock(mutex);
      list.push_back(std::move(outcome));
      changed.notify_all();
    };
  }
  // True once at least n outcomes have arrived, false after 30 s, so a runtime that never delivers
  // fails the test instead of hanging it.
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return list.size() >= n; });
  }
};

// A gate jobs wait at until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  // Counts arrivals at pass and is never lowered, so it still counts jobs that have already gone
  // through.
  int waiting = 0;
  // The count is raised and announced before blocking, so wait_waiting sees the job as soon as it
  // is held; one condition variable serves both directions, hence notify_all.
  void pass() {
    std::unique_lock lock(mutex);
    ++waiting;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  bool wait_waiting(int n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 30s, [&] { return waiting >= n; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    cv.notify_all();
  }
};

TEST(JoinErrorTest, Texts) {
  // The text is "task <id> panicked", with " with message <m>" added only when a message is
  // present.
  EXPECT_EQ((JoinError{7, JoinError::Kind::panicked, "boom"}.text()), "task 7 panicked with message boom");
  EXPECT_EQ((JoinError{7, JoinError::Kind::panicked, std::nullopt}.text()), "task 7 panicked");
  EXPECT_EQ((JoinError{12, JoinError::Kind::cancelled, std::nullopt}.text()), "task 12 was cancelled");
  EXPECT_EQ((JoinError{3, JoinError::Kind::not_started, "Resource temporarily unavailable"}.text()),
            "task 3 could not start a thread: Resource temporarily unavailable");
}

TEST(RuntimeTest, JobValuesAndThrowsComeBackAsOutcomes) {
  Runtime runtime(Runtime::Options{.workers = 2});
  Outcomes outcomes;
  runtime.spawn_blocking<int>([] { return 41 + 1; }, outcomes.sink());
  runtime.spawn_blocking<int>([]() -> int { throw std::runtime_error("disk on fire"); }, outcomes.sink());
  // A thrown int has no readable message, so its text stops at "panicked", while the runtime_error
  // above carries what() as its message.
  runtime.spawn_blocking<int>([]() -> int { throw 5; }, outcomes.sink());
  ASSERT_TRUE(outcomes.wait_for(3));
  int values = 0;
  std::vector<std::string> errors;
  // Two workers deliver in no fixed order, so the values are summed and the errors are sorted by
  // length before they are checked.
  for (auto& o : outcomes.list) {
    if (o) values += *o;
    else errors.push_back(o.error().text());
  }
  EXPECT_EQ(values, 42);
  ASSERT_EQ(errors.size(), 2u);
  // Shorter first: the throw without a readable message.
  std::sort(errors.begin(), errors.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
  EXPECT_TRUE(errors[0].starts_with("task ") && errors[0].ends_with(" panicked")) << errors[0];
  EXPECT_TRUE(errors[1].starts_with("task ") && errors[1].ends_with(" panicked with message disk on fire"))
      << errors[1];
}

TEST(RuntimeTest, OutcomeRunsOnASchedulerWorkerNotThePoolThread) {
  Runtime runtime(Runtime::Options{.workers = 1});
  std::promise<std::thread::id> worker;
  runtime.spawn([&] { worker.set_value(std::this_thread::get_id()); });
  // With a single worker, this id is the only scheduler thread there is.
  const auto worker_id = worker.get_future().get();
  std::promise<std::pair<std::thread::id, std::thread::id>> seen;
  // Shared by the job and its sink; the job sets it before its outcome exists, so the sink reads
  // the pool thread's id.
  auto job_thread = std::make_shared<std::thread::id>();
  runtime.spawn_blocking<int>(
      [job_thread] {
        *job_thread = std::this_thread::get_id();
        return 1;
      },
      [&, job_thread](std::expected<int, JoinError>) {
        seen.set_value({*job_thread, std::this_thread::get_id()});
      });
  auto [job_id, done_id] = seen.get_future().get();
  EXPECT_EQ(done_id, worker_id);
  EXPECT_NE(job_id, worker_id);
}

TEST(RuntimeTest, PoolMakesThreadsOnDemandUpToItsLimit) {
  // Eight jobs against a limit of three threads: three are held at the gate and five stay queued.
  Runtime runtime(Runtime::Options{.workers = 2, .max_blocking_threads = 3});
  EXPECT_EQ(runtime.blocking_thread_count(), 0u);
  Gate gate;
  std::atomic<int> running{0}, most{0};
  Outcomes outcomes;
  for (int i = 0; i < 8; ++i) {
    runtime.spawn_blocking<int>(
        [&] {
          int now = ++running;
          // Raises most to now; a failed compare_exchange_weak reloads seen, and the loop ends
          // once most is at least now.
          for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
          }
          gate.pass();
          --running;
          return 1;
        },
        outcomes.sink());
  }
  ASSERT_TRUE(gate.wait_waiting(3));
  std::this_thread::sleep_for(50ms);  // room for a fourth thread, which must not come
  EXPECT_EQ(runtime.blocking_thread_count(), 3u);
  gate.release();
  ASSERT_TRUE(outcomes.wait_for(8));
  // A peak of three proves that no more than three jobs ever ran at once.
  EXPECT_EQ(most.load(), 3);
  for (auto& o : outcomes.list) EXPECT_TRUE(o.has_value());
}

TEST(RuntimeTest, IdlePoolThreadsEndAfterTheKeepAlive) {
  Runtime runtime(Runtime::Options{.workers = 1, .keep_alive = 20ms});
  Outcomes outcomes;
  runtime.spawn_blocking<int>([] { return 1; }, outcomes.sink());
  ASSERT_TRUE(outcomes.wait_for(1));
  // Polls for up to 5 s, because the idle thread ends only some time after the 20 ms keep-alive.
  for (int i = 0; i < 500 && runtime.blocking_thread_count() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(runtime.blocking_thread_count(), 0u);
  // And a later job gets a fresh thread.
  runtime.spawn_blocking<int>([] { return 2; }, outcomes.sink());
  ASSERT_TRUE(outcomes.wait_for(2));
  EXPECT_EQ(*outcomes.list[1], 2);
}

TEST(RuntimeTest, ShutdownCancelsQueuedJobsAndFinishesRunningOnes) {
  Outcomes outcomes;
  Gate gate;
  {
    // One pool thread only, so the second job cannot start while the first is held at the gate.
    auto runtime = std::make_unique<Runtime>(Runtime::Options{.workers = 1, .max_blocking_threads = 1});
    runtime->spawn_blocking<int>(
        [&] {
          gate.pass();
          return 1;
        },
        outcomes.sink());
    ASSERT_TRUE(gate.wait_waiting(1));
    // Queued behind the running job: the only pool thread is busy.
    runtime->spawn_blocking<int>([] { return 2; },
                                 [&, sink = outcomes.sink()](std::expected<int, JoinError> o) {
                                   sink(std::move(o));
                                   gate.release();  // the running job may finish now
                                 });
    runtime.reset();  // returns once both outcomes are delivered
  }
  // The runtime is gone, so no further delivery can race with these reads.
  ASSERT_EQ(outcomes.list.size(), 2u);
  ASSERT_FALSE(outcomes.list[0].has_value());
  EXPECT_TRUE(outcomes.list[0].error().text().ends_with(" was cancelled")) << outcomes.list[0].error().text();
  ASSERT_TRUE(outcomes.list[1].has_value());
  EXPECT_EQ(*outcomes.list[1], 1);
}

TEST(RuntimeTest, ThousandsOfJobsEachDeliveredOnce) {
  Runtime runtime(Runtime::Options{.workers = 4, .max_blocking_threads = 64});
  constexpr int kJobs = 5000;
  // Sized once and never resized, because atomics cannot be moved.
  std::vector<std::atomic<int>> seen(kJobs);
  std::atomic<int> delivered{0};
  for (int i = 0; i < kJobs; ++i) {
    // Jobs are submitted from scheduler workers, so spawn_blocking is called from several threads
    // at once.
    runtime.spawn([&, i] {
      runtime.spawn_blocking<int>([i] { return i; },
                                  [&](std::expected<int, JoinError> o) {
                                    ++seen[*o];
                                    ++delivered;
                                  });
    });
  }
  // Polls for up to 30 s before checking that each index arrived exactly once.
  for (int i = 0; i < 3000 && delivered < kJobs; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(delivered.load(), kJobs);
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
}

TEST(RuntimeTest, TaskIdsAreDistinctAndIncreasing) {
  Runtime runtime(Runtime::Options{.workers = 1});
  auto a = runtime.next_task_id();
  auto b = runtime.next_task_id();
  EXPECT_GT(b, a);
}

}  // namespace
}  // namespace kemrit::app
