// export_backup and restore_backup through the dispatcher on a large
// database: the six built-in icon sets and generated sets up to ICONS icons
// (default 216,000), each installed by the product's own installation. Prints
// the database's size, each command's time and the peak memory while it ran,
// and beside them bare SQLite steps they are made of, timed in the same run:
// VACUUM INTO (the export), PRAGMA quick_check (the restore's check of the
// backup) and the online backup API (the restore's replacement of the live
// content; the rows copied and the search data made again come before it).
//
//   build/bench/backup [ICONS [DB]]   (with DB: that file is used if it exists,
//                                      else made there and kept for next time)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../tests/support/fake_shell.h"
#include "check.h"
#include "main/dispatcher.h"
#include "stats.h"
#include "store/db.h"
#include "store/install.h"
#include "store/sqlite.h"

namespace {

namespace fs = std::filesystem;
namespace store = kemrit::store;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

using kemrit::bench::check;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Peak resident memory since the last reset, in MB.
double peak_memory_mb() { return static_cast<double>(kemrit::bench::status_kib("VmHWM")) / 1024.0; }

std::int64_t count_icons(const std::string& db) {
  auto conn = check(store::open_search_db(db), "open");
  auto stmt = check(store::prepare(conn.get(), "SELECT count(*) FROM icons"), "prepare");
  check(store::step(stmt.get()), "count");
  return sqlite3_column_int64(stmt.get(), 0);
}

// Generated sets of 12,000 icons with names and bodies of a realistic size.
void build_database(const std::string& db, std::int64_t wanted) {
  check(store::init_db(db), "init_db");
  check(store::seed_builtin_libraries(db), "seed");
  static const char* kWords[] = {"arrow", "home", "user", "chart", "cloud", "file",  "folder", "heart",
                                 "star",  "bell", "mail", "phone", "lock",  "map",   "camera", "music",
                                 "play",  "shop", "gift", "tag",   "time",  "alert", "search", "share"};
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  for (int set = 0; count_icons(db) < wanted; ++set) {
    json icons = json::object();
    const std::int64_t room = wanted - count_icons(db);
    for (std::int64_t i = 0; i < std::min<std::int64_t>(12000, room); ++i) {
      std::string name = std::string(kWords[i % kWordCount]) + "-" + kWords[(i / kWordCount) % kWordCount] + "-" +
                         std::to_string(i) + (i % 3 ? "-line" : "-fill");
      std::string body = "<path fill=\"currentColor\" d=\"M" + std::to_string(i % 24) + " 2";
      for (int k = 0; k < 12; ++k) body += "l" + std::to_string((i + k) % 9) + "." + std::to_string(k) + " -3.5";
      body += "z\"/>";
      icons[name] = {{"body", body}};
    }
    const std::string prefix = "bench-" + std::to_string(set);
    json document = {{"prefix", prefix},
                     {"info", {{"name", "Bench " + std::to_string(set)}, {"license", {{"title", "MIT"}}}}},
                     {"icons", icons}};
    check(store::install_collection(db, document), "install_collection");
  }
}

class Waiter : public kemrit::app::Responder {
 public:
  void resolve(std::string text) override { done(text, true); }
  void reject(std::string text) override { done(text, false); }
  bool finished = false, ok = false;
  std::string text;

 private:
  void done(const std::string& t, bool good) {
    text = t;
    ok = good;
    finished = true;
  }
};

// One command through the dispatcher; its time and peak memory.
void timed_call(kemrit::testing::FakeShell& shell, kemrit::app::App& app, const char* label, const char* command,
                const json& args) {
  auto waiter = std::make_shared<Waiter>();
  kemrit::bench::reset_peak_memory();
  const auto start = Clock::now();
  if (!kemrit::app::invoke_handler(app, kemrit::app::Call{command, args, "main", waiter})) std::exit(1);
  shell.run_until([&] { return waiter->finished; }, std::chrono::minutes(10));
  const double seconds = seconds_since(start);
  if (!waiter->ok) {
    std::fprintf(stderr, "%s: %s\n", command, waiter->text.c_str());
    std::exit(1);
  }
  std::printf("%-34s %7.3f s   peak %6.1f MB\n", label, seconds, peak_memory_mb());
}

void timed_sql(const char* label, const std::string& db, const std::string& sql) {
  auto conn = check(store::open_db(db), "open");
  const auto start = Clock::now();
  auto stmt = check(store::prepare(conn.get(), sql), label);
  check(store::run(stmt.get()), label);
  std::printf("%-34s %7.3f s\n", label, seconds_since(start));
}

void timed_backup_api(const std::string& from, const std::string& to) {
  auto source = check(store::open_backup_check_db(from), "open source");
  auto target = check(store::open_db(to), "open target");
  const auto start = Clock::now();
  sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
  const int stepped = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
  sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) {
    std::fprintf(stderr, "backup API: %s\n", sqlite3_errmsg(target.get()));
    std::exit(1);
  }
  std::printf("%-34s %7.3f s\n", "  sqlite: backup API into WAL file", seconds_since(start));
}

std::uintmax_t bytes(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

int main(int argc, char** argv) {
  kemrit::app::tune_process_for_jobs();
  const std::int64_t wanted = argc > 1 ? std::atoll(argv[1]) : 216000;
  const fs::path dir = fs::temp_directory_path() / ("kemrit-bench-backup-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string db = argc > 2 ? argv[2] : (dir / "icons.sqlite").string();
  if (!fs::exists(db)) {
    const auto start = Clock::now();
    build_database(db, wanted);
    std::printf("built the database in %.1f s\n", seconds_since(start));
  }
  check(store::init_db(db), "init_db");
  // Checkpointed, so the timings start from the same file each time.
  {
    auto conn = check(store::open_db(db), "open");
    check(store::exec(conn.get(), "PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
  }

  const std::string backup = (dir / "backup.sqlite").string();
  const std::string small_pages = (dir / "backup-1024.sqlite").string();
  std::printf("backup: %lld icons, database %.1f MB\n", static_cast<long long>(count_icons(db)), bytes(db) / 1e6);

  kemrit::testing::FakeShell shell;
  kemrit::app::App app(shell, kemrit::app::Runtime::Options{});
  app.manage(kemrit::app::AppState{db});
  timed_call(shell, app, "export_backup", "export_backup", {{"destPath", backup}});
  timed_call(shell, app, "export_backup (file replaced)", "export_backup", {{"destPath", backup}});
  std::printf("%-34s %7.1f MB\n", "  backup file", bytes(backup) / 1e6);
  timed_call(shell, app, "restore_backup", "restore_backup", {{"srcPath", backup}});
  {
    auto conn = check(store::open_search_db(backup), "open");
    check(store::exec(conn.get(), "PRAGMA page_size=1024"), "page size");
    check(store::execute(conn.get(), "VACUUM INTO ?1", {small_pages}), "vacuum into");
  }
  timed_call(shell, app, "restore_backup (1024-byte pages)", "restore_backup", {{"srcPath", small_pages}});

  // The bare steps, on the same files.
  fs::remove(backup);
  timed_sql("  sqlite: VACUUM INTO", db, "VACUUM INTO '" + backup + "'");
  timed_sql("  sqlite: PRAGMA quick_check", backup, "PRAGMA quick_check");
  timed_backup_api(backup, db);

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
