// The illustration commands at the sizes a heavy user reaches: the favourite
// list with 10,000 favourites, the list of 100 imports of 200 KB each, and
// one import of 20 MiB (100 files).
//   build/bench/illustrations [RUNS]   (default 200 calls of the list, 9 of the others)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/temp_dir.h"
#include "check.h"
#include "one_call.h"
#include "store/db.h"

namespace {

using kemrit::bench::checked_call;
using nlohmann::json;

// A valid SVG document of exactly `bytes` bytes, shaped like a drawn
// illustration: groups of filled paths with long path data (about 250 bytes
// an element), then padding.
std::string svg_of_size(std::size_t bytes, int seed) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 800 600\">";
  const std::string tail = "</svg>";
  int n = seed;
  while (svg.size() + 400 + tail.size() < bytes) {
    std::string d = "M" + std::to_string(n % 800) + "." + std::to_string(n % 10);
    for (int k = 0; k < 12; ++k) {
      d += " c" + std::to_string((n * 7 + k) % 90) + ".5," + std::to_string((n + k) % 40) + ".25 " +
           std::to_string(k * 3) + ",-" + std::to_string(k);
    }
    svg += "<g opacity=\"0.9\"><path fill=\"#" + std::to_string(100000 + n % 899999) + "\" d=\"" + d + "z\"/></g>";
    ++n;
  }
  svg.append(bytes - svg.size() - tail.size(), ' ');
  return svg + tail;
}

json import_items(int first, int count, std::size_t svg_bytes) {
  json items = json::array();
  for (int i = first; i < first + count; ++i) {
    char name[65];
    std::snprintf(name, sizeof name, "%064x", i);
    items.push_back({{"id", std::string("imported/") + name},
                     {"name", name},
                     {"title", "Picture " + std::to_string(i)},
                     {"svg", svg_of_size(svg_bytes, i)},
                     {"viewBox", "0 0 100 100"},
                     {"collection", "Bench"}});
  }
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  const int list_runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const int heavy_runs = 9;
  kemrit::testing::TempDir dir;
  const std::string db = dir.file("icons.sqlite");
  kemrit::bench::check(kemrit::store::init_db(db), "init_db");
  kemrit::testing::FakeShell shell;
  kemrit::app::App app(shell, kemrit::app::Runtime::Options{});
  app.manage(kemrit::app::AppState{db});

  // 10,000 favourites, written through the data layer's own table.
  checked_call(app, shell, "illustration_favorites", json::object());
  kemrit::testing::raw_sql(
      db,
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<9999) "
      "INSERT INTO illustration_favorites SELECT printf('pack-%02d/picture_%05d', i%40, i) FROM n");
  std::vector<kemrit::bench::Timed> ms;  // the calls' figures
  std::size_t bytes = 0;
  for (int i = 0; i < list_runs; ++i) {
    auto t = checked_call(app, shell, "illustration_favorites", json::object());
    bytes = t.text.size();
    t.text.clear();  // only the figures are kept
    ms.push_back(std::move(t));
  }
  std::printf("answer %zu bytes\n", bytes);
  kemrit::bench::print_figures("illustration_favorites, 10000 favourites", ms, 5);

  // 100 imports of 200 KB (20,000,000 bytes, under the 20 MiB limit).
  checked_call(app, shell, "import_illustrations", {{"items", import_items(0, 100, 200000)}});
  ms.clear();
  for (int i = 0; i < heavy_runs; ++i) {
    auto t = checked_call(app, shell, "imported_illustrations", json::object());
    bytes = t.text.size();
    t.text.clear();  // only the figures are kept
    ms.push_back(std::move(t));
  }
  std::printf("answer %zu bytes\n", bytes);
  kemrit::bench::print_figures("imported_illustrations, 100 imports of 200 KB", ms, 500);

  // Imports of 20 MiB: 100 new files of 209,715 bytes each (20,971,500 bytes).
  ms.clear();
  for (int i = 0; i < heavy_runs; ++i) {
    const json args = {{"items", import_items(1000 + 100 * i, 100, 209715)}};
    auto t = checked_call(app, shell, "import_illustrations", args);
    if (t.text != "100") {
      std::fprintf(stderr, "import_illustrations answered %s\n", t.text.c_str());
      return 1;
    }
    ms.push_back(t);
  }
  kemrit::bench::print_figures("import_illustrations, 100 files, 20 MiB", ms, 500);
  return 0;
}
