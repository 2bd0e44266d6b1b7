// Throughput and latency of commands through the dispatcher: the real frame,
// run time and data operations, on a headless shell, with 1, 8 and 64 callers
// each keeping one call in flight. Also the same data operation called
// directly, so the frame's own cost shows.
//
//   build/bench/commands [DB]    (without DB: a fresh file with the six
//                                 built-in sets, made first)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/fake_shell.h"
#include "../tests/support/temp_dir.h"
#include "main/dispatcher.h"
#include "main/frame.h"
#include "store/db.h"
#include "store/install.h"
#include "store/libraries.h"
#include "store/search.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// One benchmarked command: `command` and `args` go through the dispatcher, `label` heads its
// printed rows, and `direct` runs the same data operation without the dispatcher so that
// direct_median_ms can measure its cost alone.
struct Load {
  std::string label;
  std::string command;
  json args;
  std::function<void(const std::string& db)> direct;  // the data operation alone
};

// Totals from one run_load. `calls` counts every answer, failed ones included, and `seconds` runs
// from the first call until the last answer, so it can exceed the requested duration.
struct Figures {
  std::size_t calls = 0;
  std::size_t errors = 0;
  double seconds = 0;
  double p50_ms = 0;
  double p99_ms = 0;
};

// Sorts `ms` in place and takes the value at index floor(p·n), clamped to n−1. With 200 values,
// p=0.99 gives index 198, and p=0.5 over 4 values gives index 2, the upper middle. An empty vector
// gives 0.
double percentile(std::vector<double>& ms, double p) {
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
}

// Passes only whether the call was resolved or rejected to its callback; the answer text is
// dropped.
class Caller : public kemrit::app::Responder {
 public:
  Caller(std::function<void(bool)> done) : done_(std::move(done)) {}
  void resolve(std::string) override { done_(true); }
  void reject(std::string) override { done_(false); }

 private:
  std::function<void(bool)> done_;
};

// Each caller makes its next call as soon as its last one is answered.
Figures run_load(kemrit::app::App& app, kemrit::testing::FakeShell& shell, const Load& load, int callers,
                 std::chrono::milliseconds duration) {
  Figures figures;
  std::vector<double> latencies;
  int in_flight = 0;
  const auto start = Clock::now();
  const auto stop_at = start + duration;
  // `issue` is a std::function captured by reference so that an answer's callback can call it
  // again, which keeps each caller's chain going one call at a time.
  std::function<void()> issue = [&] {
    const auto sent = Clock::now();
    ++in_flight;
    // `sent` is captured by value so each answer is timed from its own send, not from a later one.
    auto responder = std::make_shared<Caller>([&, sent](bool ok) {
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      ++figures.calls;
      if (!ok) ++figures.errors;
      --in_flight;
      // After `stop_at` a caller sends nothing new, but calls already in flight still finish and
      // are counted.
      if (Clock::now() < stop_at) issue();
    });
    kemrit::app::invoke_handler(app, kemrit::app::Call{load.command, load.args, "main", responder});
  };
  for (int i = 0; i < callers; ++i) issue();
  // Runs the shell's loop until every chain has ended, for at most ten minutes.
  shell.run_until([&] { return in_flight == 0; }, std::chrono::minutes(10));
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  figures.p50_ms = percentile(latencies, 0.50);
  figures.p99_ms = percentile(latencies, 0.99);
  return figures;
}

// The frame alone: a task on the scheduler, an empty job on the pool, the
// answer handed to the main thread.
double empty_frame_median_ms(kemrit::app::App& app, kemrit::testing::FakeShell& shell, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    bool answered = false;
    auto responder = std::make_shared<Caller>([&](bool) { answered = true; });
    const auto sent = Clock::now();
    // The task is built on the run time's scheduler, as the dispatcher would build it, so the
    // timing covers scheduling, the pool and delivery back to the main thread.
    app.runtime().spawn([&app, responder] {
      kemrit::app::Task task(app, kemrit::app::Call{"empty", json::object(), "main", responder},
                             app.runtime().next_task_id(), false);
      // The job does nothing and succeeds, so only the frame's cost is measured.
      task.run_job([] { return kemrit::Result<void>{}; });
    });
    shell.run_until([&] { return answered; });
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  return percentile(ms, 0.50);
}

// Runs the data operation directly on this thread, once per round, and returns the median in
// milliseconds.
double direct_median_ms(const Load& load, const std::string& db, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto t = Clock::now();
    load.direct(db);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  return percentile(ms, 0.50);
}

}  // namespace

int main(int argc, char** argv) {
  kemrit::app::tune_process_for_jobs();  // first, as the application's start does
  kemrit::testing::TempDir scratch;
  // Without an argument the database is a new file in a scratch directory, and only that case is
  // seeded below.
  std::string db = argc > 1 ? argv[1] : scratch.file("icons.sqlite");
  if (auto ok = kemrit::store::init_db(db); !ok) {
    std::fprintf(stderr, "init_db: %s\n", ok.error().c_str());
    return 1;
  }
  if (argc <= 1) {
    std::printf("seeding the six built-in sets into a fresh database ...\n");
    if (auto ok = kemrit::store::seed_builtin_libraries(db); !ok) {
      std::fprintf(stderr, "seed: %s\n", ok.error().c_str());
      return 1;
    }
  }
  // Sixty recent icons for the recent list.
  {
    // `used_at` is set to the icon's id, so the sixty rows get distinct, ordered times. OR IGNORE
    // means rows that conflict with ones already present are skipped rather than failing the
    // insert when a database is reused.
    auto conn = kemrit::store::open_db(db);
    if (!conn || !kemrit::store::exec(conn->get(),
                                      "INSERT OR IGNORE INTO recent_icons(icon_id,used_at) "
                                      "SELECT id,id FROM icons ORDER BY id LIMIT 60")) {
      std::fprintf(stderr, "could not record recent icons\n");
      return 1;
    }
  }

  // Each direct lambda passes the same values as the command's JSON arguments. For search, the
  // struct fields follow the JSON order: query, library, favorites, page, style, pageSize.
  const std::vector<Load> loads = {
      {"libraries", "libraries", json::object(), [](const std::string& d) { (void)kemrit::store::load_libraries(d); }},
      {"recent_icons", "recent_icons", json::object(),
       [](const std::string& d) { (void)kemrit::store::recent_icons_job(d, std::nullopt); }},
      {"icon_aliases", "icon_aliases", json{{"id", 1}},
       [](const std::string& d) { (void)kemrit::store::icon_aliases_job(d, 1); }},
      // A first page of the grid (480 icons) for a common English word.
      {"search", "search",
       json{{"query", "home"},
            {"library", nullptr},
            {"favorites", false},
            {"page", 0},
            {"style", "all"},
            {"pageSize", 480}},
       [](const std::string& d) {
         (void)kemrit::store::search_job(d, {"home", std::nullopt, false, 0, "all", 480});
       }},
  };

  kemrit::testing::FakeShell shell;
  kemrit::app::App app(shell, kemrit::app::Runtime::Options{});
  app.manage(kemrit::app::AppState{db});
  std::printf("run time: %zu workers\n", app.runtime().worker_count());
  std::printf("%-14s %8s %10s %9s %9s %7s\n", "command", "callers", "calls/s", "p50 ms", "p99 ms", "errors");
  for (const Load& load : loads) {
    (void)run_load(app, shell, load, 8, std::chrono::milliseconds(300));  // warm-up
    double p50_one = 0;
    for (int callers : {1, 8, 64}) {
      Figures f = run_load(app, shell, load, callers, std::chrono::seconds(3));
      if (callers == 1) p50_one = f.p50_ms;
      // Calls per second divides by `seconds`, which includes the time spent waiting for the last
      // answers after the deadline.
      std::printf("%-14s %8d %10.0f %9.3f %9.3f %7zu\n", load.label.c_str(), callers,
                  static_cast<double>(f.calls) / f.seconds, f.p50_ms, f.p99_ms, f.errors);
    }
    const double direct = direct_median_ms(load, db, 300);
    // The frame's cost is the one-caller median minus the direct median, so it uses the p50 saved
    // from the first pass.
    std::printf("%-14s direct call p50 %.3f ms; the frame adds %.3f ms at the median (1 caller)\n", load.label.c_str(),
                direct, p50_one - direct);
  }
  std::printf("frame alone (empty job, 1 caller): p50 %.3f ms\n", empty_frame_median_ms(app, shell, 2000));
  return 0;
}
