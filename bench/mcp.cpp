// Round trips of search_icons through one `vellox --mcp` process over pipes.
//   build/bench/mcp VELLOX DB [CALLS]
// DB should hold the built-in icon sets (bench/mcp.sh seeds one). Prints the
// median and 99th-percentile round trip and the server's peak resident memory.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Passed to posix_spawn so the server inherits this process's environment, including the
// KEMRIT_DB_PATH that start sets just before spawning.
extern char** environ;

namespace {

// Chinese, pinyin and English, as an assistant would ask.
const char* const kQueries[] = {
    "首页",   "设置",   "用户",     "搜索",      "删除",     "左箭头",     "扇形图",   "购物车",
    "日历",   "下载",   "文件夹",   "消息通知",  "登录",     "编辑",       "shouye",   "shezhi",
    "yonghu", "sousuo", "jiantou",  "xiazai",    "home",     "arrow left", "settings", "user",
    "search", "trash",  "calendar", "chart pie", "download", "upload",     "bell",     "folder open",
};

// One spawned server and the parent's ends of its two pipes; messages travel as one JSON document
// per line, and pending keeps bytes read beyond the last newline for the next receive.
struct Server {
  pid_t pid = -1;
  int to = -1;
  int from = -1;
  std::string pending;

  // write may take only part of the buffer, so the loop resumes at the offset done; a zero or
  // negative result ends with false.
  bool send(const std::string& line) {
    std::string data = line + "\n";
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(to, data.data() + done, data.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Answers the next whole line without its newline, reading 64 KiB blocks until one appears: with
  // pending "a\nb" it returns "a" and keeps "b". End of file or a read error gives false, leaving
  // any partial line behind.
  bool receive(std::string& line) {
    for (;;) {
      const auto newline = pending.find('\n');
      if (newline != std::string::npos) {
        line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        return true;
      }
      char block[65536];
      const ssize_t n = ::read(from, block, sizeof block);
      if (n <= 0) return false;
      pending.append(block, static_cast<std::size_t>(n));
    }
  }
};

// The in pipe feeds the child's standard input and out carries its standard output back; the child
// closes the parent's ends, so closing to later is the server's end of input.
bool start(Server& server, const std::string& vellox, const std::string& db) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  setenv("KEMRIT_DB_PATH", db.c_str(), 1);
  std::string arg0 = vellox, arg1 = "--mcp";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  const int rc = posix_spawn(&server.pid, vellox.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends so that only the server holds them.
  close(in[0]);
  close(out[1]);
  server.to = in[1];
  server.from = out[0];
  return rc == 0;
}

// Linux reports the peak resident size in kB after the VmHWM: label; -1 when the line is absent,
// so it must be read while the server still runs.
long peak_resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  // Rounds to the nearest index over size minus one: for 1000 values p 0.99 picks index 989, and p
  // 1.0 the maximum.
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

std::string search_request(int id, const char* query, int limit) {
  nlohmann::json request = {
      {"jsonrpc", "2.0"},
      {"id", id},
      {"method", "tools/call"},
      {"params", {{"name", "search_icons"}, {"arguments", {{"query", query}, {"limit", limit}}}}}};
  return request.dump();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s VELLOX DB [CALLS]\n", argv[0]);
    return 2;
  }
  const int calls = argc > 3 ? std::atoi(argv[3]) : 1000;
  Server server;
  if (!start(server, argv[1], argv[2])) {
    std::perror("cannot start the server");
    return 1;
  }
  std::string reply;
  // The initialize request is answered; the initialized notification that follows gets no reply,
  // so nothing is read after it.
  server.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  if (!server.receive(reply)) return 1;
  server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");

  const int query_count = static_cast<int>(std::size(kQueries));
  // A first pass over every query builds the lookup tables; it is not counted.
  for (int i = 0; i < query_count; ++i) {
    // Warm-up ids run 1 to 32; measured ids start at 1000, so the two never overlap.
    server.send(search_request(i + 1, kQueries[i], 12));
    if (!server.receive(reply)) return 1;
  }

  std::vector<double> round_trips;
  std::vector<std::vector<double>> by_query(query_count);
  int failed = 0;
  long long items = 0;
  for (int i = 0; i < calls; ++i) {
    const int limit = i % 2 == 0 ? 12 : 50;
    const std::string request = search_request(1000 + i, kQueries[i % query_count], limit);
    // The request is built before the clock starts, so the time covers writing, the server's work
    // and reading the reply line.
    const auto begin = std::chrono::steady_clock::now();
    if (!server.send(request) || !server.receive(reply)) {
      std::fprintf(stderr, "the server stopped answering\n");
      return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
    round_trips.push_back(ms);
    by_query[i % query_count].push_back(ms);
    // A tool failure shows as isError inside result; on success the first content text is itself
    // JSON whose items are counted.
    const auto result = nlohmann::json::parse(reply)["result"];
    if (result.value("isError", false)) {
      if (++failed == 1) std::fprintf(stderr, "first failure: %s\n", reply.c_str());
    } else {
      items += static_cast<long long>(
          nlohmann::json::parse(result["content"][0]["text"].get<std::string>())["items"].size());
    }
  }
  // Read before closing the pipe, since after exit the process's status no longer shows its peak.
  const long peak = peak_resident_kib(server.pid);
  // End of input lets the server leave, and waitpid collects its status.
  close(server.to);
  int status = 0;
  waitpid(server.pid, &status, 0);

  double sum = 0;
  for (double t : round_trips) sum += t;
  std::printf("mcp search_icons: %d calls (limit 12 and 50, %d queries), %d failed, %lld items\n", calls, query_count,
              failed, items);
  std::printf("  round trip ms: median %.3f  p90 %.3f  p99 %.3f  max %.3f  mean %.3f\n", percentile(round_trips, 0.5),
              percentile(round_trips, 0.9), percentile(round_trips, 0.99), percentile(round_trips, 1.0),
              sum / static_cast<double>(round_trips.size()));
  std::printf("  server peak resident memory: %ld KiB\n", peak);
  // The slowest queries by their median, to show where the time goes.
  std::vector<std::pair<double, int>> medians;
  for (int q = 0; q < query_count; ++q) {
    if (!by_query[q].empty()) medians.push_back({percentile(by_query[q], 0.5), q});
  }
  // Reverse iterators sort the medians from slowest to fastest.
  std::sort(medians.rbegin(), medians.rend());
  std::printf("  slowest queries (median ms):");
  for (std::size_t k = 0; k < medians.size() && k < 5; ++k) {
    std::printf(" %s %.3f;", kQueries[medians[k].second], medians[k].first);
  }
  std::printf("\n");
  // A server ended by a signal reports -1.
  std::printf("  server exit status: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  // Any failed call makes the exit status 1.
  return failed == 0 ? 0 : 1;
}
