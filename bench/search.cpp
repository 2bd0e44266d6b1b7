// The search job over a fixed mix of queries on one database file: the first
// call of this fresh process, then ROUNDS rounds of the whole mix, timed per
// call. Prints, in this order:
//   db=PATH icons=N queries=Q rounds=R
//   first_call_ms=...   (query "首页", tables built inside it)
//   class=NAME calls=N median_ms=... p99_ms=... max_ms=...   (one line per class)
//   all calls=N median_ms=... p99_ms=... max_ms=...
//   slow ms=... class=... query='...' style=... library=... favorites=... page=... size=...
//     (the five slowest calls)
//   peak_rss_mib=...
// Usage: build/bench/search DB [ROUNDS]   (default 5; DB is only read)
// Set-up and the two databases: bench/search.sh.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "stats.h"
#include "store/db.h"
#include "store/search.h"

namespace {

using kemrit::bench::Clock;
using kemrit::bench::ms_since;
using kemrit::bench::percentile;
namespace store = kemrit::store;

struct Query {
  std::string klass;
  std::string text;
  std::string style;
  std::optional<std::string> library;
  bool favorites;
  std::uint32_t page;
  std::uint32_t page_size;
};

// Each base query runs in six forms: plain; line style with a larger page;
// fill style in one set, fourth page; favourites only; a deep page of 200;
// the largest page.
std::vector<Query> make_mix() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> bases = {
      {"blank", {"", "   "}},
      {"one_letter", {"a", "x", "s", "M"}},
      {"english_word",
       {"home", "user", "arrow", "settings", "search", "file", "cloud", "heart", "star", "calendar", "delete",
        "download"}},
      {"english_phrase",
       {"arrow left", "Arrow  Left", "shopping cart", "user plus", "file text", "chevron down", "check circle"}},
      {"chinese_word",
       {"首页", "用户", "设置", "搜索", "删除", "下载", "箭头", "文件", "日历", "消息", "向左箭头", "微信支付宝"}},
      {"pinyin", {"shouye", "yonghu", "shezhi", "sousuo", "Shou Ye", "xiazai"}},
      {"business", {"客户", "kehu", "开单", "会员", "huiyuan", "销售开单"}},
      {"core_term_retry", {"我想找一个登录图标", "帮我找一个设置图标", "有没有删除的图标", "登录按钮", "向上箭头？"}},
      {"fuzzy_retry", {"hoem", "setings", "calender", "serach", "dowload", "arow", "zzzqqq"}},
      {"twelve_words",
       {"arrow left right up down home user settings search file cloud star",
        "arrow home user settings search file cloud star heart bell lock mail",
        "arow hoem uesr setings serach fiel clodu stra haert bel lokc maill"}},
  };
  std::vector<Query> mix;
  for (const auto& [klass, texts] : bases) {
    for (const auto& text : texts) {
      mix.push_back({klass, text, "all", std::nullopt, false, 0, 48});
      mix.push_back({klass, text, "line", std::nullopt, false, 0, 96});
      mix.push_back({klass, text, "fill", "ic", false, 3, 48});
      mix.push_back({klass, text, "all", std::nullopt, true, 0, 48});
      mix.push_back({klass, text, "all", std::nullopt, false, 10, 200});
      mix.push_back({klass, text, "all", std::nullopt, false, 0, 600});
    }
  }
  return mix;
}

void print_line(const std::string& label, const std::vector<double>& times) {
  std::printf("%s calls=%zu median_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", label.c_str(), times.size(),
              percentile(times, 0.5), percentile(times, 0.99), *std::max_element(times.begin(), times.end()));
}

double time_one(const std::string& db, const Query& q) {
  const auto start = Clock::now();
  auto result = store::search_job(db, {q.text, q.library, q.favorites, q.page, q.style, q.page_size});
  const double ms = ms_since(start);
  if (!result) {
    std::fprintf(stderr, "search '%s' failed: %s\n", q.text.c_str(), result.error().c_str());
    std::exit(1);
  }
  return ms;
}

long icon_count(const std::string& db) {
  auto conn = store::open_search_db(db);
  if (!conn) return -1;
  auto stmt = store::prepare(conn->get(), "SELECT count(*) FROM icons");
  if (!stmt || !store::step(stmt->get()).value_or(false)) return -1;
  return static_cast<long>(store::column_int(stmt->get(), 0).value_or(-1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s DB [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string db = argv[1];
  const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;

  const double first = time_one(db, {"first", "首页", "all", std::nullopt, false, 0, 48});
  const auto mix = make_mix();
  std::printf("db=%s icons=%ld queries=%zu rounds=%d\n", db.c_str(), icon_count(db), mix.size(), rounds);
  std::printf("first_call_ms=%.3f\n", first);

  std::map<std::string, std::vector<double>> by_class;
  std::vector<std::string> order;
  std::vector<double> all;
  std::vector<std::pair<double, const Query*>> slow;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& q : mix) {
      const double ms = time_one(db, q);
      if (!by_class.contains(q.klass)) order.push_back(q.klass);
      by_class[q.klass].push_back(ms);
      all.push_back(ms);
      slow.emplace_back(ms, &q);
    }
  }
  for (const auto& klass : order) print_line("class=" + klass, by_class[klass]);
  print_line("all", all);
  std::sort(slow.begin(), slow.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < std::min<std::size_t>(5, slow.size()); ++i) {
    const Query& q = *slow[i].second;
    std::printf("slow ms=%.3f class=%s query='%s' style=%s library=%s favorites=%d page=%u size=%u\n", slow[i].first,
                q.klass.c_str(), q.text.c_str(), q.style.c_str(), q.library.value_or("-").c_str(), q.favorites ? 1 : 0,
                q.page, q.page_size);
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_rss_mib=%.1f\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
