// Start-up of the desktop application: wall time from process start until the
// window's page has loaded, on a first start (empty HOME: folder, database and
// the seeding of the six built-in sets) and on later starts of the same HOME,
// and the resident memory once the page is ready (the application alone, and
// with WebKit's helper processes), with the application's peak resident
// memory until then. Needs an X display: bench/startup.sh starts one.
// With --large-shortcut the later starts alternate with starts whose
// shortcut.txt is a 1 GiB file and an 8 GiB sparse one: small files are read
// with a limit, so these must cost no more than noise.
//   build/bench/startup [RUNS] [--large-shortcut]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sample {
  double seconds = 0;
  long rss_kib = 0;        // the application's process
  long rss_total_kib = 0;  // with its child processes (web and network processes)
  long peak_kib = 0;       // the application's process, its highest so far
};

// A "Vm…:" field of the process's status, in KiB.
long status_kib(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  }
  return 0;
}

long rss_kib(pid_t pid) { return status_kib(pid, "VmRSS:"); }

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    // A process may end while it is read: its file then reads as nothing.
    const std::string text = kemrit::files::read_file(entry.path() / "stat").value_or("");
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    if (ppid == parent) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

long tree_rss_kib(pid_t pid) {
  long total = rss_kib(pid);
  for (pid_t child : children_of(pid)) total += tree_rss_kib(child);
  return total;
}

Sample start_once(const std::string& vellox, const std::string& home) {
  int out[2];
  if (pipe(out) != 0) std::exit(1);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "HOME=", 5) != 0) env_text.emplace_back(*e);
  }
  env_text.push_back("HOME=" + home);
  env_text.push_back("KEMRIT_REPORT_READY=1");
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string arg0 = vellox;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  auto started = Clock::now();
  if (posix_spawn(&pid, vellox.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string seen;
  char buffer[4096];
  Sample sample;
  while (true) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      std::fprintf(stderr, "the application ended before its page was ready:\n%s\n", seen.c_str());
      std::exit(1);
    }
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find("kemrit: page ready") != std::string::npos) break;
  }
  sample.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  sample.rss_kib = rss_kib(pid);
  sample.peak_kib = status_kib(pid, "VmHWM:");
  sample.rss_total_kib = tree_rss_kib(pid);
  kill(pid, SIGTERM);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return sample;
}

Sample median(std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
  return samples[samples.size() / 2];
}

void print(const char* label, const std::vector<Sample>& samples) {
  Sample m = median(samples);
  double best = std::min_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                  return a.seconds < b.seconds;
                })->seconds;
  long peak = std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                return a.peak_kib < b.peak_kib;
              })->peak_kib;
  std::printf(
      "%-22s median %.3f s  best %.3f s  rss %.1f MiB  rss with web processes %.1f MiB  peak rss at most %.1f MiB  "
      "(%zu runs)\n",
      label, m.seconds, best, m.rss_kib / 1024.0, m.rss_total_kib / 1024.0, peak / 1024.0, samples.size());
}

// Writes `size` bytes of text to `path` (sparse: a hole of that size).
void make_large_file(const fs::path& path, std::uintmax_t size, bool sparse) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!sparse) {
    const std::string block(1 << 20, 'a');
    for (std::uintmax_t written = 0; written < size; written += block.size()) out.write(block.data(), block.size());
  }
  out.close();
  if (sparse) fs::resize_file(path, size);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const bool large_shortcut = argc > 2 && std::string_view(argv[2]) == "--large-shortcut";
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no DISPLAY: run bench/startup.sh, which starts Xvfb\n");
    return 1;
  }
  fs::path self = fs::read_symlink("/proc/self/exe");
  std::string vellox = (self.parent_path().parent_path() / "vellox").string();
  fs::path root = fs::temp_directory_path() / ("kemrit-bench-startup-" + std::to_string(getpid()));

  std::vector<Sample> first, later, later_1g, later_8g;
  for (int i = 0; i < runs; ++i) {
    fs::path home = root / ("first-" + std::to_string(i));
    fs::create_directories(home);
    first.push_back(start_once(vellox, home.string()));
  }
  fs::path home = root / "first-0";
  const fs::path shortcut = home / "Library/Application Support/dev.vellox.desktop/shortcut.txt";
  const fs::path big = root / "shortcut-1g", sparse = root / "shortcut-8g";
  if (large_shortcut) {
    make_large_file(big, 1ULL << 30, false);
    make_large_file(sparse, 8ULL << 30, true);
  }
  // Alternated, each kind first in turn, so that the machine's changing load
  // and what a start leaves running for a moment fall on every kind alike.
  struct Kind {
    const fs::path* file;  // moved to shortcut.txt for the start; none: no file
    std::vector<Sample>* samples;
  };
  std::vector<Kind> kinds = {{nullptr, &later}};
  if (large_shortcut) kinds.insert(kinds.end(), {{&big, &later_1g}, {&sparse, &later_8g}});
  for (int i = 0; i < runs; ++i) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const Kind& kind = kinds[(i + k) % kinds.size()];
      if (kind.file) fs::rename(*kind.file, shortcut);
      kind.samples->push_back(start_once(vellox, home.string()));
      if (kind.file) fs::rename(shortcut, *kind.file);
    }
  }
  fs::remove_all(root);

  print("first start", first);
  print("later start", later);
  if (large_shortcut) {
    print("later, 1 GiB shortcut", later_1g);
    print("later, 8 GiB sparse", later_8g);
  }
  return 0;
}
