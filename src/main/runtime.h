#pragma once
// The asynchronous run time of the desktop application: a scheduler with a
// fixed set of worker threads for the command tasks, and a blocking pool whose
// threads are made on demand (at most 512) for the jobs that wait on the
// database or the file system. Tasks never block; they hand their one job to
// the pool, and the job's outcome comes back to the scheduler as a new task.
//
// A job that throws does not take the process down, nor does a failed
// allocation anywhere in the run time: the job's outcome is a JoinError,
// whose text is what the page receives.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kemrit::app {

// Why a job ended without a value of its own.
struct JoinError {
  enum class Kind {
    panicked,     // it threw
    cancelled,    // the run time shut down before the job got a thread
    not_started,  // no pool thread exists and none could be made
  };
  std::uint64_t task_id = 0;
  Kind kind = Kind::panicked;
  std::optional<std::string> message;  // what it threw, or why no thread could start

  // "task {} panicked with message {}", "task {} panicked",
  // "task {} was cancelled", or "task {} could not start a thread: {}".
  std::string text() const;
};

class Runtime {
 public:
  struct Options {
    std::size_t workers = 0;  // 0: KEMRIT_WORKER_THREADS, else one per online processor
    std::size_t max_blocking_threads = 512;
    std::chrono::milliseconds keep_alive{10'000};  // an idle pool thread ends after this
  };

  Runtime();
  explicit Runtime(Options options);
  // Cancels the jobs still queued, waits for the running ones, then runs the
  // scheduler's queue empty: every outcome is delivered before it returns.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts a task on the scheduler and lets go of it.
  void spawn(std::function<void()> task);

  // Runs `job` on the blocking pool; `done` then runs as a task with the
  // job's value, or with a JoinError when it threw or never ran.
  template <class T>
  void spawn_blocking(std::function<T()> job, std::function<void(std::expected<T, JoinError>)> done);

  // A fresh number for a task or a job (one sequence per run time, from 1).
  std::uint64_t next_task_id() { return ++last_task_id_; }

  std::size_t worker_count() const;
  std::size_t blocking_thread_count() const;  // pool threads alive now

 private:
  struct Scheduler;
  struct BlockingPool;

  // The pool's own entry: `run` on a pool thread, or `abandon` (as a task)
  // with the reason when the job will never run.
  void submit_blocking(std::function<void()> run, std::function<void(JoinError)> abandon);

  std::atomic<std::uint64_t> last_task_id_{0};
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<BlockingPool> pool_;
};

// The one run time of the process, made on first use and never torn down
// (its threads end with the process). Calls tune_process_for_jobs() first.
Runtime& process_runtime();

// Process-wide settings for many database jobs at once; call it before the
// process first touches SQLite (later, the SQLite part has no effect).
// - The allocator keeps up to 4 MiB of freed memory at the top of each heap
//   instead of handing it back at once: every job opens its own connection,
//   whose page cache (about 1 MB for a set list) would otherwise be unmapped
//   at its close and faulted back in by the next job (three to four times the
//   time of a small query).
// - SQLite keeps no memory statistics: they take one process-wide mutex on
//   every allocation, which serialises concurrent searches (8 at once ran
//   slower than 1).
void tune_process_for_jobs();

namespace detail {
// The message of the exception being handled, when it has a readable one and
// there is memory to copy it. Throws nothing.
std::optional<std::string> current_exception_message() noexcept;
}  // namespace detail

template <class T>
void Runtime::spawn_blocking(std::function<T()> job, std::function<void(std::expected<T, JoinError>)> done) {
  using Outcome = std::expected<T, JoinError>;
  const std::uint64_t id = next_task_id();
  auto shared_done = std::make_shared<std::function<void(Outcome)>>(std::move(done));
  auto run = [this, id, job = std::move(job), shared_done]() mutable {
    // Whatever the job throws is its outcome, a failed allocation included.
    std::optional<Outcome> outcome;
    try {
      outcome.emplace(job());
    } catch (...) {
      outcome.emplace(std::unexpected(JoinError{id, JoinError::Kind::panicked, detail::current_exception_message()}));
    }
    std::shared_ptr<Outcome> handed;
    try {
      handed = std::make_shared<Outcome>(std::move(*outcome));
      spawn([shared_done, handed] { (*shared_done)(std::move(*handed)); });
    } catch (...) {
      // No memory to hand it to the scheduler: it is delivered from here.
      try {
        (*shared_done)(handed ? std::move(*handed) : std::move(*outcome));
      } catch (...) {
      }
    }
  };
  auto abandon = [id, shared_done](JoinError error) {
    error.task_id = id;
    (*shared_done)(std::unexpected(std::move(error)));
  };
  submit_blocking(std::move(run), std::move(abandon));
}

}  // namespace kemrit::app
