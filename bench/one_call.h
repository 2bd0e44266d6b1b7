#pragma once
// One command call through the real dispatcher on a headless shell, timed
// from the call to its answer (argument decoding, the job, the JSON writing
// and the hand-back to the main thread included).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/fake_shell.h"
#include "main/dispatcher.h"

namespace kemrit::bench {

struct Timed {
  bool ok = false;
  std::string text;
  double ms = 0;
  double cpu_ms = 0;  // CPU time of the process (every thread) meanwhile
};

// On a busy machine the wall-clock figures include waiting for a core; the
// CPU time does not.
inline double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline Timed timed_call(app::App& app, testing::FakeShell& shell, const std::string& name, const nlohmann::json& args) {
  testing::Answers answers;
  const double cpu_start = process_cpu_ms();
  const auto start = std::chrono::steady_clock::now();
  app::invoke_handler(app, app::Call{name, args, "main", answers.responder(shell)});
  if (!shell.run_until([&] { return answers.answered() == 1; }, std::chrono::minutes(5))) {
    std::fprintf(stderr, "%s: no answer\n", name.c_str());
    std::exit(1);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu_ms = process_cpu_ms() - cpu_start;
  auto answer = answers.at(0);
  return {answer.ok, std::move(answer.text), ms, cpu_ms};
}

// The call must succeed; a failure ends the benchmark with its text.
inline Timed checked_call(app::App& app, testing::FakeShell& shell, const std::string& name,
                          const nlohmann::json& args) {
  Timed t = timed_call(app, shell, name, args);
  if (!t.ok) {
    std::fprintf(stderr, "%s failed: %.300s\n", name.c_str(), t.text.c_str());
    std::exit(1);
  }
  return t;
}

inline double percentile(std::vector<double> ms, double p) {
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
}

// "label  p50 X ms  p99 Y ms  max Z ms  cpu p50 C ms  (limit L ms)" on one
// line: wall-clock latency of the calls, and the median CPU time of one.
inline void print_figures(const char* label, const std::vector<Timed>& calls, double limit_ms) {
  std::vector<double> ms, cpu;
  for (const auto& call : calls) {
    ms.push_back(call.ms);
    cpu.push_back(call.cpu_ms);
  }
  const double p99 = percentile(ms, 0.99);
  std::printf("%-48s p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  cpu p50 %7.2f ms  (limit %.0f ms%s)\n", label,
              percentile(ms, 0.5), p99, percentile(ms, 1.0), percentile(cpu, 0.5), limit_ms,
              p99 <= limit_ms ? "" : ", OVER");
}

}  // namespace kemrit::bench
