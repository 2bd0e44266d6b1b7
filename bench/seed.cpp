// First start on an empty folder: init_db plus the seeding of the six built-in
// icon sets, and init_db on a version-0 file that holds all their icons (both
// full-text rebuilds). Prints the median of RUNS runs (default 5).
//   build/bench/seed [RUNS]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.h"
#include "store/db.h"
#include "store/fts.h"
#include "store/install.h"
#include "store/sqlite.h"

namespace {

namespace fs = std::filesystem;
namespace store = kemrit::store;
using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time as fractional seconds, so a clock change during a run cannot skew it.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes a copy so the caller's order survives the sort; an even count gives the upper middle, e.g.
// {1,2,3,4} yields index 2, value 3. Needs at least one value, which holds because runs is at
// least 1.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

using kemrit::bench::check;

// Opens its own connection, runs the statements and closes it when db leaves scope, so the file is
// released before the next open; the SQL text doubles as the failure label.
void sql(const std::string& path, const char* text) {
  auto db = check(store::open_db(path), "open");
  check(store::exec(db.get(), text), text);
}

// Adds the main file and its -wal file; a file that does not exist sets the error code and counts
// as zero instead of throwing.
std::uintmax_t database_bytes(const std::string& path) {
  std::uintmax_t bytes = 0;
  for (const char* suffix : {"", "-wal"}) {
    std::error_code ignored;
    const auto size = fs::file_size(path + suffix, ignored);
    if (!ignored) bytes += size;
  }
  return bytes;
}

// One timing per run in each list, so medians can be taken per part; rows is overwritten each run
// with the set's icon count.
struct SetFigures {
  std::vector<double> parse, resolve, install;
  std::size_t rows = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives atoi 0, which is raised to 1, so "abc" still means one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // The process id in the folder name keeps two benchmarks running at once from sharing files.
  const fs::path dir = fs::temp_directory_path() / ("kemrit-bench-seed-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto& builtins = store::builtin_collections();

  std::vector<double> first_start, init_times, fts_times, migrate_times;
  // Indexed like builtins, so sets[i] always describes builtins[i].
  std::vector<SetFigures> sets(builtins.size());
  std::uintmax_t size = 0;
  std::size_t total_rows = 0;

  for (int run = 0; run < runs; ++run) {
    // What the setup step does on an empty folder.
    const std::string path = (dir / ("first-" + std::to_string(run) + ".sqlite")).string();
    auto start = Clock::now();
    check(store::init_db(path), "init_db");
    check(store::seed_builtin_libraries(path), "seed_builtin_libraries");
    first_start.push_back(seconds_since(start));
    // Overwritten every run, so the printed size is that of the last run's file.
    size = database_bytes(path);

    // The same work set by set, with its parts timed apart: parsing, resolving
    // every name (no database), and the whole installation (which resolves
    // again, writes the icon rows and the full-text rows).
    const std::string sets_path = (dir / ("sets-" + std::to_string(run) + ".sqlite")).string();
    start = Clock::now();
    check(store::init_db(sets_path), "init_db");
    init_times.push_back(seconds_since(start));
    // Reset each run so the icons are counted once, not once per run.
    total_rows = 0;
    for (std::size_t i = 0; i < builtins.size(); ++i) {
      start = Clock::now();
      const auto document = nlohmann::json::parse(builtins[i].json);
      sets[i].parse.push_back(seconds_since(start));
      start = Clock::now();
      // Resolution is timed without any database, to separate it from the resolving that
      // install_collection repeats.
      const auto names = check(store::collection_icon_names(document), "names");
      for (const auto& name : names) check(store::resolve_icon(document, builtins[i].prefix, name), "resolve");
      sets[i].resolve.push_back(seconds_since(start));
      start = Clock::now();
      check(store::install_collection(sets_path, document), "install_collection");
      sets[i].install.push_back(seconds_since(start));
      sets[i].rows = names.size();
      total_rows += names.size();
    }

    // The full-text rows of every icon alone, inside one transaction.
    {
      auto db = check(store::open_db(sets_path), "open");
      auto tx = check(store::Transaction::begin(db.get()), "begin");
      // Emptying the table inside the same transaction lets the rebuild alone be timed; the commit
      // keeps the rebuilt rows, which the version-0 copy below reads.
      check(store::exec(db.get(), "DELETE FROM icons_fts"), "delete");
      start = Clock::now();
      check(store::rebuild_icon_fts(db.get(), std::nullopt), "rebuild_icon_fts");
      fts_times.push_back(seconds_since(start));
      check(tx.commit(), "commit");
    }

    // A version-0 file with the same icons: no style column, full-text rows.
    const std::string old_path = (dir / ("v0-" + std::to_string(run) + ".sqlite")).string();
    // The version-0 schema goes into a fresh file, and its connection closes before the copy opens
    // another.
    sql(old_path,
        "CREATE TABLE libraries(prefix TEXT PRIMARY KEY,name TEXT NOT NULL,license TEXT NOT NULL,"
        "url TEXT NOT NULL,count INTEGER NOT NULL);"
        "CREATE TABLE icons(id INTEGER PRIMARY KEY,library TEXT NOT NULL,name TEXT NOT NULL,"
        "body TEXT NOT NULL,width INTEGER NOT NULL,height INTEGER NOT NULL,"
        "favorite INTEGER NOT NULL DEFAULT 0,UNIQUE(library,name));"
        "CREATE VIRTUAL TABLE icons_fts USING fts5(name,keywords,prefix='2 3 4');");
    {
      auto db = check(store::open_db(old_path), "open");
      const std::string attach = "ATTACH '" + sets_path + "' AS seeded";
      // Attaching the seeded file lets one connection copy every table with plain INSERT … SELECT.
      check(store::exec(db.get(), attach.c_str()), "attach");
      check(store::exec(db.get(),
                        "BEGIN;"
                        "INSERT INTO libraries SELECT prefix,name,license,url,count FROM seeded.libraries;"
                        "INSERT INTO icons SELECT id,library,name,body,width,height,favorite FROM seeded.icons;"
                        "INSERT INTO icons_fts(rowid,name,keywords) SELECT rowid,name,keywords FROM seeded.icons_fts;"
                        "COMMIT;"),
            "copy");
    }
    start = Clock::now();
    // Timed on its own, this is the migration from version 0, including both full-text rebuilds.
    check(store::init_db(old_path), "init_db from version 0");
    migrate_times.push_back(seconds_since(start));

    // Each run's files are deleted but the folder is kept for the next run, so disk use does not
    // grow with RUNS.
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
  }

  std::printf("seed: %d runs, medians\n", runs);
  std::printf(
      "first start (init_db + seed_builtin_libraries): %.3f s, %zu rows, %.0f rows/s, "
      "database %.1f MB\n",
      median(first_start), total_rows, total_rows / median(first_start), size / 1e6);
  // Run 0 is reported apart because it is the process's first use of the word tables and of cold
  // pages.
  std::printf("first start, first run of this process (word tables built, pages cold): %.3f s\n", first_start.front());
  std::printf("init_db on an empty file: %.3f s\n", median(init_times));
  double parse_sum = 0, resolve_sum = 0, install_sum = 0;
  for (std::size_t i = 0; i < builtins.size(); ++i) {
    // Medians are taken per part and per set, so the sums below are sums of medians, not the
    // median of whole runs.
    const double parse = median(sets[i].parse), resolve = median(sets[i].resolve), install = median(sets[i].install);
    parse_sum += parse;
    resolve_sum += resolve;
    install_sum += install;
    // A set's time is parse plus install; resolve is left out because install resolves again.
    std::printf("  %-9s %6zu rows  %.3f s  (parse %.3f s, resolve %.3f s, install %.3f s)  %.0f rows/s\n",
                std::string(builtins[i].prefix).c_str(), sets[i].rows, parse + install, parse, resolve, install,
                sets[i].rows / (parse + install));
  }
  const double fts = median(fts_times);
  std::printf("  all sets  %6zu rows  %.3f s  (parse %.3f s, resolve %.3f s, install %.3f s)\n", total_rows,
              parse_sum + install_sum, parse_sum, resolve_sum, install_sum);
  // Install includes resolving and the full-text rows, so the rest is install minus both: install
  // 2.0 s, resolve 0.5 s, full-text 0.4 s leaves 1.1 s.
  std::printf("  of install: full-text rows %.3f s, icon rows and the rest %.3f s\n", fts,
              install_sum - resolve_sum - fts);
  std::printf("init_db from version 0 with %zu icons (both full-text rebuilds): %.3f s\n", total_rows,
              median(migrate_times));

  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing after the figures are printed.
  fs::remove_all(dir, ignored);
  return 0;
}
