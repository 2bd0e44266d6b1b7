// network PREFIX [ROUNDS]: downloads the icon set PREFIX ROUNDS times with
// download_collection (KEMRIT_TEST_NETWORK points it at a local server; see
// bench/network.sh) and prints, on one line, the time from the first request
// to the parsed document (min and median) and how far the process's peak
// resident memory rose above its size before the first round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "downloads/download.h"
#include "downloads/http.h"
#include "main/runtime.h"
#include "stats.h"

using kemrit::bench::status_kib;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: network PREFIX [ROUNDS]\n");
    return 2;
  }
  const std::string prefix = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  kemrit::app::tune_process_for_jobs();  // the allocator settings of the application
  kemrit::downloads::init_http();

  const long rss_before = status_kib("VmRSS");
  std::vector<double> times;
  std::string outcome;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    {
      auto document = kemrit::downloads::download_collection(prefix);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      outcome = document ? "icons=" + std::to_string(document->at("icons").size()) : "error=" + document.error();
    }  // freed before the next round
  }
  const long growth = status_kib("VmHWM") - rss_before;
  std::sort(times.begin(), times.end());
  std::printf("download prefix=%s rounds=%d min_ms=%.1f median_ms=%.1f peak_rss_growth_mib=%.1f %s\n", prefix.c_str(),
              rounds, times.front(), times[times.size() / 2], growth / 1024.0, outcome.c_str());
  return 0;
}
