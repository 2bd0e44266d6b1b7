// Website logos through the dispatcher, against the local HTTPS harness (no
// public host): 64 icon sets, each website a home page with link tags and a
// 10 KB PNG, every response held back 100 ms by the server. 64 calls at once,
// first uncached, then cached; per round the wall time, the median and 99th
// percentile of the calls and the requests per call. Then the catalog of a
// 300-collection list: its whole time beside the transfer alone (the list
// fetched and parsed with the same client), and the difference. Under load the
// cached figures are mostly the scheduling of 64 tasks at once: the cached
// read alone is printed beside them.
//
//   build/bench/logos [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/fake_shell.h"
#include "../tests/support/https_harness.h"
#include "../tests/support/temp_dir.h"
#include "downloads/download.h"
#include "downloads/http.h"
#include "logos/website_logo.h"
#include "main/dispatcher.h"
#include "main/runtime.h"
#include "store/db.h"

namespace {

using Clock = std::chrono::steady_clock;
using kemrit::testing::FakeShell;
using kemrit::testing::HttpsHarness;
using nlohmann::json;

constexpr int kSets = 64;
constexpr int kDelayMs = 100;
constexpr int kCatalogSets = 300;

double percentile(std::vector<double> ms, double p) {
  std::sort(ms.begin(), ms.end());
  return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
}

std::string prefix_of(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "set%02d", i);
  return name;
}

struct Round {
  double wall_ms = 0;
  std::vector<double> call_ms;
  int errors = 0;
};

class Timed : public kemrit::app::Responder {
 public:
  Timed(Round& round, Clock::time_point sent, std::size_t& answered)
      : round_(round), sent_(sent), answered_(answered) {}
  void resolve(std::string) override { done(true); }
  void reject(std::string) override { done(false); }

 private:
  // Answers reach the shell's main thread, which is this benchmark's thread.
  void done(bool ok) {
    round_.call_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent_).count());
    if (!ok) ++round_.errors;
    ++answered_;
  }
  Round& round_;
  Clock::time_point sent_;
  std::size_t& answered_;
};

// Sends every call at once and waits for all the answers.
Round call_all(kemrit::app::App& app, FakeShell& shell, const std::string& command, const std::vector<json>& args) {
  Round round;
  std::size_t answered = 0;
  const auto start = Clock::now();
  for (const json& a : args) {
    kemrit::app::invoke_handler(
        app, kemrit::app::Call{command, a, "main", std::make_shared<Timed>(round, Clock::now(), answered)});
  }
  shell.run_until([&] { return answered == args.size(); }, std::chrono::minutes(5));
  round.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  kemrit::app::tune_process_for_jobs();
  kemrit::downloads::init_http();
  kemrit::testing::TempDir dir;

  std::string png(10 * 1024, 'x');
  png.replace(0, 8, "\x89PNG\r\n\x1a\n");
  std::ofstream(dir.file("logo.png"), std::ios::binary) << png;
  std::string home =
      "<!doctype html><html><head><meta charset=utf-8><title>Icons</title>"
      "<link rel=\"stylesheet\" href=\"/site.css\"><link rel=\"preconnect\" href=\"https://cdn.example\">"
      "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"/logo.png\"></head><body>";
  while (home.size() < 20'000)
    home += "<div class=\"icon\"><svg viewBox=\"0 0 24 24\"><path d=\"M4 4h16v16H4z\"/></svg></div>";
  home += "</body></html>";

  json list = json::object(), catalog_list = json::object();
  for (int i = 0; i < kSets; ++i) {
    list[prefix_of(i)] = {{"name", "Set " + std::to_string(i)},
                          {"author", {{"url", "https://" + prefix_of(i) + ".kemrit.test/"}}}};
  }
  for (int i = 0; i < kCatalogSets; ++i) {
    catalog_list["c" + std::to_string(i)] = {
        {"name", "Collection " + std::to_string(kCatalogSets - i)},
        {"total", 1000 + i},
        {"author", {{"url", "https://example.com/" + std::to_string(i)}}},
        {"license", {{"title", "MIT"}, {"url", "https://opensource.org/license/mit"}}},
        {"samples", {"a", "b", "c"}},
        {"category", "General"}};
  }
  HttpsHarness harness(json::array({
      {{"path", "/api/collections"}, {"json", list}},
      {{"path", "/api/big/collections"}, {"json", catalog_list}},
      {{"path", "/"}, {"body", home}, {"delayMs", kDelayMs}},
      {{"path", "/logo.png"}, {"bodyFile", dir.file("logo.png")}, {"delayMs", kDelayMs}},
  }));
  const std::string connect = "::127.0.0.1:" + std::to_string(harness.port());
  const std::string network = harness.network_file({{"connectTo", {connect}}, {"allowLoopback", true}});
  const std::string big_network = harness.network_file(
      {{"connectTo", {connect}}, {"allowLoopback", true}, {"catalog", harness.base() + "/api/big"}});
  ::setenv("KEMRIT_TEST_NETWORK", network.c_str(), 1);

  const std::string db = dir.file("data/icons.sqlite");
  std::filesystem::create_directories(dir.path() / "data");
  if (auto ready = kemrit::store::init_db(db); !ready) {
    std::fprintf(stderr, "init_db: %s\n", ready.error().c_str());
    return 1;
  }
  FakeShell shell;
  kemrit::app::App app(shell, kemrit::app::Runtime::Options{});
  app.manage(kemrit::app::AppState{db});
  if (call_all(app, shell, "catalog", {json::object()}).errors) {
    std::fprintf(stderr, "catalog failed\n");
    return 1;
  }

  std::vector<json> args;
  for (int i = 0; i < kSets; ++i) args.push_back({{"prefix", prefix_of(i)}});
  const auto folder = dir.path() / "data" / "website-logos";
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < kSets; ++i) std::filesystem::remove(folder / (prefix_of(i) + ".json"));
    for (const char* kind : {"uncached", "cached"}) {
      const std::size_t logged = harness.log().size();
      Round round = call_all(app, shell, "library_logo", args);
      const double requests = static_cast<double>(harness.log().size() - logged) / kSets;
      std::printf(
          "logos %s calls=%d delay_ms=%d wall_ms=%.1f median_ms=%.1f p99_ms=%.1f requests_per_call=%.2f errors=%d\n",
          kind, kSets, kDelayMs, round.wall_ms, percentile(round.call_ms, 0.5), percentile(round.call_ms, 0.99),
          requests, round.errors);
    }
  }

  // The frame alone, in the same run: 64 calls at once that are refused in
  // their task before any file work (a prefix that breaks the rule).
  {
    std::vector<json> refused(kSets, json{{"prefix", "Not_A_Prefix"}});
    Round round = call_all(app, shell, "library_logo", refused);
    std::printf("logos frame_baseline calls=%d wall_ms=%.1f median_ms=%.1f p99_ms=%.1f\n", kSets, round.wall_ms,
                percentile(round.call_ms, 0.5), percentile(round.call_ms, 0.99));
  }

  // The cached read alone, one call after another: what a cached call costs
  // without the frame and the scheduling.
  const auto read_start = Clock::now();
  int hits = 0;
  for (int i = 0; i < kSets; ++i) hits += kemrit::logos::cached_website_logo(db, prefix_of(i)).has_value();
  std::printf("logos cached_read_alone calls=%d hits=%d per_call_us=%.1f\n", kSets, hits,
              std::chrono::duration<double, std::micro>(Clock::now() - read_start).count() / kSets);

  // The catalog of 300 collections: the command's whole time, and the
  // transfer alone (fetch_json of the same list with the download client).
  ::setenv("KEMRIT_TEST_NETWORK", big_network.c_str(), 1);
  std::vector<double> whole, transfer;
  for (int r = 0; r < 5 * rounds; ++r) {
    Round round = call_all(app, shell, "catalog", {json::object()});
    if (round.errors) {
      std::fprintf(stderr, "catalog failed\n");
      return 1;
    }
    whole.push_back(round.call_ms.front());
    auto client = kemrit::downloads::build_download_client();
    const auto start = Clock::now();
    auto fetched = kemrit::downloads::fetch_json(*client, harness.base() + "/api/big/collections");
    transfer.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!fetched) return 1;
  }
  const double whole_ms = percentile(whole, 0.5), transfer_ms = percentile(transfer, 0.5);
  std::printf("catalog collections=%d median_ms=%.1f transfer_median_ms=%.1f beyond_transfer_ms=%.1f\n", kCatalogSets,
              whole_ms, transfer_ms, whole_ms - transfer_ms);
  return 0;
}
