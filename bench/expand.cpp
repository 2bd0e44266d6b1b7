// Query expansion: the one-time build of the word tables, then the time per
// query over a fixed mix of 1,000 queries (Chinese, pinyin, English, mixed,
// long). Prints one "key=value" line per figure, in this order:
//   queries=1000 rounds=N
//   build_ms=...            first call, tables built inside it
//   expand_median_us=... expand_p99_us=... expand_max_us=...
//   normalize_median_us=... normalize_p99_us=...
// Usage: build/bench/expand [rounds]   (default 20)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chinese/expand.h"
#include "chinese/tables.h"

namespace {

using Clock = std::chrono::steady_clock;
using kemrit::chinese::Words;

// A small fixed generator, so that every run and every machine sees the
// same mix.
struct Lcg {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  std::size_t below(std::size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % n);
  }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }
};

std::vector<std::string> make_queries() {
  namespace c = kemrit::chinese;
  // Words from the built-in tables, plus a few that no table knows.
  std::vector<std::string_view> chinese, english, pinyin;
  for (const auto& group : c::concept_groups()) {
    chinese.insert(chinese.end(), group.chinese.begin(), group.chinese.end());
    english.insert(english.end(), group.english.begin(), group.english.end());
  }
  for (const auto& row : c::synonyms()) chinese.push_back(row.key);
  for (const auto& row : c::pinyin_table()) pinyin.push_back(row.key);
  const std::vector<std::string_view> unknown = {"龘", "靐", "齉", "爨", "麤", "鱻", "系统", "按钮"};
  const std::vector<std::string_view> english_free = {"arrow", "left",     "home",  "Right",  "chevron",
                                                      "user",  "Settings", "cloud", "upload", "file"};
  english.insert(english.end(), english_free.begin(), english_free.end());

  Lcg rng;
  std::vector<std::string> queries;
  queries.reserve(1000);
  auto words = [&](const std::vector<std::string_view>& from, std::size_t n, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += sep;
      out += rng.pick(from);
    }
    return out;
  };
  while (queries.size() < 1000) {
    switch (queries.size() % 10) {
      case 0:
      case 1:  // one Chinese word
        queries.emplace_back(rng.pick(chinese));
        break;
      case 2:  // Chinese run of two to four words, sometimes with an unknown tail
        queries.push_back(words(chinese, 2 + rng.below(3), "") + std::string(rng.pick(unknown)));
        break;
      case 3:  // pinyin, sometimes spaced or capitalised
      {
        std::string p(rng.pick(pinyin));
        if (rng.below(2)) p.insert(p.size() / 2, " ");
        if (rng.below(2)) p[0] = static_cast<char>(p[0] - 'a' + 'A');
        queries.push_back(p);
        break;
      }
      case 4:  // one English word
        queries.emplace_back(rng.pick(english));
        break;
      case 5:  // English words
        queries.push_back(words(english, 2 + rng.below(3), " "));
        break;
      case 6:  // mixed English and Chinese
        queries.push_back(std::string(rng.pick(english)) + " " + std::string(rng.pick(chinese)) +
                          std::string(rng.pick(english)));
        break;
      case 7:  // filler words around a word
        queries.push_back("我想找一个" + std::string(rng.pick(chinese)) + "图标？");
        break;
      case 8:  // long Chinese text, far beyond twelve segments
        queries.push_back(words(chinese, 20 + rng.below(20), rng.below(2) ? "" : "，"));
        break;
      case 9:  // long mixed text with punctuation
        queries.push_back(words(english, 10, " ") + "，" + words(chinese, 10, "、") + "!");
        break;
    }
  }
  return queries;
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

  // The first call builds the derived tables (and parses the embedded word
  // tables) inside it.
  const auto build_start = Clock::now();
  const auto first = kemrit::chinese::expand_chinese_query("客户管理系统");
  const auto build_time = Clock::now() - build_start;
  if (first.empty()) return 1;

  const auto queries = make_queries();
  std::size_t sink = 0;
  for (const auto& q : queries) sink += kemrit::chinese::expand_chinese_query(q).size();

  std::vector<double> expand_us, normalize_us;
  expand_us.reserve(queries.size() * static_cast<std::size_t>(rounds));
  normalize_us.reserve(queries.size() * static_cast<std::size_t>(rounds));
  for (int r = 0; r < rounds; ++r) {
    for (const auto& q : queries) {
      const auto start = Clock::now();
      sink += kemrit::chinese::expand_chinese_query(q).size();
      const auto middle = Clock::now();
      sink += kemrit::chinese::normalize_chinese_query(q).value_or("").size();
      const auto end = Clock::now();
      expand_us.push_back(micros(middle - start));
      normalize_us.push_back(micros(end - middle));
    }
  }

  std::printf("queries=%zu rounds=%d\n", queries.size(), rounds);
  std::printf("build_ms=%.3f\n", std::chrono::duration<double, std::milli>(build_time).count());
  std::printf("expand_median_us=%.2f expand_p99_us=%.2f expand_max_us=%.2f\n", percentile(expand_us, 0.5),
              percentile(expand_us, 0.99), percentile(expand_us, 1.0));
  std::printf("normalize_median_us=%.2f normalize_p99_us=%.2f\n", percentile(normalize_us, 0.5),
              percentile(normalize_us, 0.99));
  return sink == 0 ? 1 : 0;
}
