// The search against the plainest full-text query on the same file, in one
// process, interleaved call by call, so that the ratio of the two is what a
// loaded machine cannot blur:
//   search     run_search, as the page's search command calls it
//   baseline   on one connection kept open for the whole run:
//                SELECT rowid FROM icons_fts WHERE icons_fts MATCH ? ORDER BY rank LIMIT 200
//                SELECT count(*) FROM icons_fts WHERE icons_fts MATCH ?
//              with the match expression the search itself matched (after its
//              core-term and vocabulary retries); for a blank query, which has
//              no expression, the same two without MATCH (and without rank,
//              which only a MATCH gives).
// Prints, in this order:
//   db=PATH icons=N queries=Q rounds=R init_db_ms=...
//   first query='...' class=NAME runs=N search_p50_ms=... baseline_p50_ms=... ratio=...
//       search_cpu_p50_ms=... baseline_cpu_p50_ms=... cpu_ratio=...
//   first class=NAME queries=Q runs=N ratio_gmean=... ratio_worst=... worst='...' cpu_ratio_gmean=...
//     (the first call of a fresh process, one child process per call: per
//     query the search and the baseline alternate, the one that goes first
//     changing from run to run; a query's ratio is that of its two medians,
//     and a class's figure the geometric mean of its queries' ratios, with
//     the worst of them beside it; the same from the calling thread's CPU
//     time, which waiting for a core on a loaded machine does not change.
//     The baseline's child is given the expression, worked out here: working
//     it out in the child would warm that process (its heap, SQLite's code
//     and state) before its first call)
//   class=NAME calls=N search_p50_ms=... search_p99_ms=... baseline_p50_ms=... baseline_p99_ms=... ratio_p50=... ratio_p99=...
//   all ... (the same over every call)
//   slow ratio=... search_ms=... baseline_ms=... class=... query='...' form=...
//     (the five calls furthest above their baseline)
// Usage: build/bench/search_scale DB [ROUNDS [FIRST_RUNS]]
//   ROUNDS       interleaved rounds of every query and form (default 5; 0
//                prints the first calls only)
//   FIRST_RUNS   fresh processes per query for each of the two (default 21)
// init_db runs on DB first, as every start of the program does. Set-up of the
// two databases: bench/search_scale.sh.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "check.h"
#include "chinese/expand.h"
#include "common/text.h"
#include "stats.h"
#include "store/db.h"
#include "store/search.h"
#include "store/search_fuzzy.h"

extern char** environ;

namespace {

using kemrit::bench::Clock;
using kemrit::bench::ms_since;
using kemrit::bench::percentile;
namespace store = kemrit::store;

struct Form {
  const char* name;
  const char* style;
  std::optional<std::string> library;
  bool favorites;
  std::uint32_t page;
  std::uint32_t page_size;
};

// The page asks for 480 icons at a time (its grid's page); the MCP tool for
// at most 50.
const std::vector<Form> kForms = {
    {"page", "all", std::nullopt, false, 0, 480},  {"mcp", "all", std::nullopt, false, 0, 50},
    {"page3", "all", std::nullopt, false, 2, 480}, {"line", "line", std::nullopt, false, 0, 480},
    {"set", "all", "ic", false, 0, 480},           {"favourites", "all", std::nullopt, true, 0, 480},
};

struct Klass {
  const char* name;
  std::vector<std::string> queries;
};

const std::vector<Klass> kClasses = {
    {"english_word", {"arrow", "home", "user", "settings", "calendar", "download"}},
    {"english_phrase", {"arrow left", "shopping cart", "user plus", "chevron down", "check circle"}},
    {"one_letter", {"s", "a", "x", "M"}},
    {"blank", {"", "   "}},
    {"chinese_word", {"首页", "用户", "设置", "删除", "向左箭头", "微信支付宝"}},
    {"pinyin", {"shouye", "yonghu", "shezhi", "Shou Ye", "xiazai"}},
    {"misspelling", {"hoem", "setings", "calender", "serach", "dowload", "arow"}},
    {"twelve_words",
     {"arrow left right up down home user settings search file cloud star",
      "arrow home user settings search file cloud star heart bell lock mail",
      "arow hoem uesr setings serach fiel clodu stra haert bel lokc maill"}},
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

template <class T>
T must(kemrit::Result<T> result, const std::string& what) {
  return kemrit::bench::check(std::move(result), what.c_str());
}

std::int64_t single_int(sqlite3* db, const std::string& sql, const std::vector<store::SqlValue>& params) {
  auto stmt = must(store::prepare_bound(db, sql, params), sql);
  if (!must(store::step(stmt.get()), sql)) die(sql + ": no row");
  return must(store::column_int(stmt.get(), 0), sql);
}

// The expression the search matches for `query` in `form`: the expansion,
// else the core term's, else the vocabulary's close terms (the filters decide
// whether an expression finds anything). Empty for a blank query.
std::string matched_expression(sqlite3* db, const std::string& query, const Form& form) {
  if (kemrit::text::trim(query).empty()) return {};
  std::string count_sql =
      "SELECT count(*) FROM icons i WHERE i.library NOT IN (SELECT prefix FROM removed_libraries) "
      "AND i.id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ?)";
  std::vector<store::SqlValue> filters;
  if (std::string_view(form.style) != "all") {
    count_sql += " AND i.style=?";
    filters.emplace_back(std::string(form.style));
  }
  if (form.library) {
    count_sql += " AND i.library=?";
    filters.emplace_back(*form.library);
  }
  if (form.favorites) count_sql += " AND i.favorite=1";
  const auto finds = [&](const std::string& expr) {
    std::vector<store::SqlValue> params = {expr};
    params.insert(params.end(), filters.begin(), filters.end());
    return single_int(db, count_sql, params) > 0;
  };
  std::string expr = kemrit::chinese::expand_chinese_query(query);
  if (finds(expr)) return expr;
  std::string current = query;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto core = kemrit::chinese::normalize_chinese_query(current);
    if (!core) break;
    std::string core_expr = kemrit::chinese::expand_chinese_query(*core);
    if (core_expr.empty()) break;
    if (finds(core_expr)) return core_expr;
    current = *core;
  }
  auto fuzzy = must(store::fuzzy_vocab_query(db, query), "fuzzy " + query);
  return fuzzy.value_or(expr);
}

// The two plain statements; answers the count so the work cannot be skipped.
std::int64_t baseline(sqlite3* db, const std::string& expr) {
  std::int64_t rows = 0;
  if (expr.empty()) {
    auto page = must(store::prepare(db, "SELECT rowid FROM icons_fts LIMIT 200"), "page");
    while (must(store::step(page.get()), "page")) ++rows;
    return rows + single_int(db, "SELECT count(*) FROM icons_fts", {});
  }
  auto page = must(
      store::prepare_bound(db, "SELECT rowid FROM icons_fts WHERE icons_fts MATCH ? ORDER BY rank LIMIT 200", {expr}),
      "page");
  while (must(store::step(page.get()), "page")) ++rows;
  return rows + single_int(db, "SELECT count(*) FROM icons_fts WHERE icons_fts MATCH ?", {expr});
}

double time_search(const std::string& path, const std::string& query, const Form& form) {
  const auto start = Clock::now();
  auto result = store::run_search(path, {query, form.library, form.favorites, form.page, form.style, form.page_size});
  const double ms = ms_since(start);
  if (!result) die("search '" + query + "': " + result.error());
  return ms;
}

double time_baseline(sqlite3* db, const std::string& expr) {
  const auto start = Clock::now();
  baseline(db, expr);
  return ms_since(start);
}

// The CPU time of the calling thread: unlike the wall clock it leaves out
// waiting for a core, which on a loaded machine blurs single calls.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct FirstCall {
  double wall_ms;
  double cpu_ms;
};

// A child process of this program timing one first call ("WALL CPU" on its
// standard output); answers both times.
FirstCall run_child(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) die("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) die("spawn");
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char block[256];
  for (ssize_t n; (n = read(out[0], block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("child failed: " + args[1] + " " + args[3]);
  char* rest = nullptr;
  const double wall = std::strtod(text.c_str(), &rest);
  return {wall, std::strtod(rest, nullptr)};
}

struct Call {
  double search_ms;
  double baseline_ms;
  const Klass* klass;
  const std::string* query;
  const Form* form;
};

void print_class(const std::string& label, const std::vector<Call>& calls) {
  std::vector<double> search, base;
  for (const auto& call : calls) {
    search.push_back(call.search_ms);
    base.push_back(call.baseline_ms);
  }
  const double s50 = percentile(search, 0.5), s99 = percentile(search, 0.99);
  const double b50 = percentile(base, 0.5), b99 = percentile(base, 0.99);
  std::printf(
      "%s calls=%zu search_p50_ms=%.2f search_p99_ms=%.2f baseline_p50_ms=%.2f "
      "baseline_p99_ms=%.2f ratio_p50=%.2f ratio_p99=%.2f\n",
      label.c_str(), calls.size(), s50, s99, b50, b99, s50 / b50, s99 / b99);
}

// The first call of a fresh process, per query: the search and the baseline
// alternately, so that a slow spell of the machine falls on both alike.
void first_calls(const std::string& path, int runs, const std::map<const std::string*, std::string>& expressions) {
  for (const auto& klass : kClasses) {
    double log_wall = 0, log_cpu = 0;
    double worst = 0;
    const std::string* worst_query = nullptr;
    for (const auto& query : klass.queries) {
      std::vector<double> search, base, search_cpu, base_cpu;
      const auto first = [&](const char* mode, const std::string& argument, std::vector<double>& wall,
                             std::vector<double>& cpu) {
        const FirstCall call = run_child({"search_scale", mode, path, argument});
        wall.push_back(call.wall_ms);
        cpu.push_back(call.cpu_ms);
      };
      const std::string& expression = expressions.at(&query);
      for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
          first("--first-search", query, search, search_cpu);
          first("--first-baseline", expression, base, base_cpu);
        } else {
          first("--first-baseline", expression, base, base_cpu);
          first("--first-search", query, search, search_cpu);
        }
      }
      const double s50 = percentile(search, 0.5), b50 = percentile(base, 0.5);
      const double sc50 = percentile(search_cpu, 0.5), bc50 = percentile(base_cpu, 0.5);
      const double ratio = s50 / b50;
      std::printf(
          "first query='%s' class=%s runs=%d search_p50_ms=%.2f baseline_p50_ms=%.2f ratio=%.2f "
          "search_cpu_p50_ms=%.2f baseline_cpu_p50_ms=%.2f cpu_ratio=%.2f\n",
          query.c_str(), klass.name, runs, s50, b50, ratio, sc50, bc50, sc50 / bc50);
      std::fflush(stdout);
      log_wall += std::log(ratio);
      log_cpu += std::log(sc50 / bc50);
      if (ratio > worst) {
        worst = ratio;
        worst_query = &query;
      }
    }
    const auto n = static_cast<double>(klass.queries.size());
    std::printf(
        "first class=%s queries=%zu runs=%d ratio_gmean=%.2f ratio_worst=%.2f worst='%s' "
        "cpu_ratio_gmean=%.2f\n",
        klass.name, klass.queries.size(), runs, std::exp(log_wall / n), worst, worst_query->c_str(),
        std::exp(log_cpu / n));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Child modes: one first call in this fresh process, its time on stdout.
  if (argc == 4 && std::strcmp(argv[1], "--first-search") == 0) {
    const double cpu_start = thread_cpu_ms();
    const double wall = time_search(argv[2], argv[3], kForms.front());
    std::printf("%.3f %.3f\n", wall, thread_cpu_ms() - cpu_start);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--first-baseline") == 0) {
    // argv[3] is the expression: the baseline's first call is one open and
    // its two statements.
    const double cpu_start = thread_cpu_ms();
    const auto start = Clock::now();
    auto db = must(store::open_search_db(argv[2]), "open");
    baseline(db.get(), argv[3]);
    const double wall = ms_since(start);
    std::printf("%.3f %.3f\n", wall, thread_cpu_ms() - cpu_start);
    return 0;
  }
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s DB [ROUNDS [FIRST_RUNS]]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int rounds = argc >= 3 ? std::max(0, std::atoi(argv[2])) : 5;
  const int first_runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 21;

  const auto init_start = Clock::now();
  must(store::init_db(path), "init_db");
  const double init_ms = ms_since(init_start);

  auto db = must(store::open_search_db(path), "open");
  std::map<std::pair<const std::string*, const Form*>, std::string> expressions;
  std::size_t queries = 0;
  for (const auto& klass : kClasses) {
    for (const auto& query : klass.queries) {
      for (const auto& form : kForms) {
        expressions[{&query, &form}] = matched_expression(db.get(), query, form);
        ++queries;
      }
    }
  }
  std::printf("db=%s icons=%lld queries=%zu rounds=%d init_db_ms=%.1f\n", path.c_str(),
              static_cast<long long>(single_int(db.get(), "SELECT count(*) FROM icons", {})), queries, rounds, init_ms);
  std::fflush(stdout);
  std::map<const std::string*, std::string> first_expressions;
  for (const auto& [key, expression] : expressions) {
    if (key.second == &kForms.front()) first_expressions[key.first] = expression;
  }
  first_calls(path, first_runs, first_expressions);
  if (rounds == 0) return 0;

  std::vector<Call> calls;
  // One warm-up round, not counted.
  for (int round = -1; round < rounds; ++round) {
    for (const auto& klass : kClasses) {
      for (const auto& query : klass.queries) {
        for (const auto& form : kForms) {
          const double s = time_search(path, query, form);
          const double b = time_baseline(db.get(), expressions[{&query, &form}]);
          if (round >= 0) calls.push_back({s, b, &klass, &query, &form});
        }
      }
    }
  }
  for (const auto& klass : kClasses) {
    std::vector<Call> mine;
    for (const auto& call : calls) {
      if (call.klass == &klass) mine.push_back(call);
    }
    print_class(std::string("class=") + klass.name, mine);
  }
  print_class("all", calls);
  std::sort(calls.begin(), calls.end(),
            [](const Call& a, const Call& b) { return a.search_ms / a.baseline_ms > b.search_ms / b.baseline_ms; });
  for (std::size_t i = 0; i < std::min<std::size_t>(5, calls.size()); ++i) {
    const Call& c = calls[i];
    std::printf("slow ratio=%.2f search_ms=%.2f baseline_ms=%.2f class=%s query='%s' form=%s\n",
                c.search_ms / c.baseline_ms, c.search_ms, c.baseline_ms, c.klass->name, c.query->c_str(), c.form->name);
  }
  return 0;
}
