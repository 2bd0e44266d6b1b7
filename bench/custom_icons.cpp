// The custom-set commands at their limits: scan_svg_paths over a nested
// folder of 5,000 SVG files among 5,000 other files (the scan stops at 500),
// then import_custom_icons of those 500 items into a database of 200,000
// icons, as a new set and again into the same set.
//   build/bench/custom_icons [DB] [RUNS]   (DB: a database to reuse; made with
//                                           200,000 icons when it has fewer)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/support/temp_dir.h"
#include "check.h"
#include "one_call.h"
#include "store/db.h"
#include "store/install.h"

namespace {

namespace fs = std::filesystem;
using kemrit::bench::checked_call;
using nlohmann::json;

constexpr int kSetIcons = 200000;
constexpr const char* kWords[] = {"arrow", "user",  "home", "search", "file",   "chart", "mail",  "star",
                                  "heart", "cloud", "lock", "bell",   "camera", "map",   "phone", "car"};

std::int64_t icon_count(const std::string& db) {
  const std::string count = kemrit::testing::query_text(db, "SELECT count(*) FROM icons");
  return std::atoll(count.c_str());
}

// One synthetic set of 200,000 icons with names made of common words, so the
// full-text rows have work to do.
void fill(const std::string& db) {
  json icons = json::object();
  for (int i = 0; i < kSetIcons; ++i) {
    const std::string name = std::string(kWords[i % 16]) + "-" + kWords[(i / 16) % 16] + "-" + std::to_string(i);
    icons[name] = {{"body", "<path d=\"M" + std::to_string(i % 24) + " 0h24v24H0z\"/>"}};
  }
  const json document = {{"prefix", "bulk"}, {"info", {{"name", "Bulk"}}}, {"icons", std::move(icons)}};
  kemrit::bench::check(kemrit::store::install_collection(db, document), "install");
}

// 50 folders of 100 SVG files and 100 other files each, nested three deep.
void make_folder(const fs::path& top) {
  for (int f = 0; f < 50; ++f) {
    const fs::path folder = top / ("group-" + std::to_string(f / 10)) / ("set-" + std::to_string(f)) / "svg";
    fs::create_directories(folder);
    for (int i = 0; i < 100; ++i) {
      const std::string stem = "icon-" + std::to_string(f) + "-" + std::to_string(i);
      std::ofstream(folder / (stem + ".svg"))
          << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill=\"none\" stroke=\"currentColor\" "
             "stroke-width=\"2\" d=\"M"
          << i % 24 << " 3l" << f % 9 << " 9-6 6h12\"/><circle cx=\"12\" cy=\"12\" r=\"" << 1 + i % 10
          << "\"/></svg>\n";
      std::ofstream(folder / (stem + ".png")) << "not an svg";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  kemrit::testing::TempDir dir;
  const std::string db = argc > 1 ? argv[1] : dir.file("icons.sqlite");
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  kemrit::bench::check(kemrit::store::init_db(db), "init_db");
  if (icon_count(db) < kSetIcons) fill(db);
  std::printf("database: %lld icons\n", static_cast<long long>(icon_count(db)));

  kemrit::testing::FakeShell shell;
  kemrit::app::App app(shell, kemrit::app::Runtime::Options{});
  app.manage(kemrit::app::AppState{db});

  const fs::path top = dir.path() / "picked";
  make_folder(top);
  std::vector<kemrit::bench::Timed> ms;
  json scan;
  for (int i = 0; i < runs; ++i) {
    auto t = checked_call(app, shell, "scan_svg_paths", {{"paths", {top.string()}}});
    if (i == 0) scan = json::parse(t.text);
    ms.push_back(std::move(t));
  }
  std::printf("scan: %zu items of 5000 SVG files\n", scan["items"].size());
  kemrit::bench::print_figures("scan_svg_paths, 5000 SVG among 10000 files", ms, 200);

  ms.clear();
  for (int i = 0; i < runs; ++i) {
    const json args = {{"libraryName", "Bench Set " + std::to_string(i)}, {"items", scan["items"]}};
    ms.push_back(checked_call(app, shell, "import_custom_icons", args));
  }
  kemrit::bench::print_figures("import_custom_icons, 500 items, new set", ms, 500);

  ms.clear();
  for (int i = 0; i < runs; ++i) {
    const json args = {{"libraryName", "Bench Set 0"}, {"items", scan["items"]}};
    ms.push_back(checked_call(app, shell, "import_custom_icons", args));
  }
  kemrit::bench::print_figures("import_custom_icons, 500 items, same set again", ms, 500);
  return 0;
}
