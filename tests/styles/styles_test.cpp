#include "styles/styles.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kemrit::styles {
namespace {

struct Case {
  std::string_view prefix;
  std::string_view name;
  std::string_view style;
};

const std::vector<Case> kCases = {
    // Sets with rules of their own.
    {"lucide", "x", kLine},
    {"lucide", "star-fill", kLine},
    {"uil", "star-fill", kLine},
    {"akar-icons", "x", kLine},
    {"tabler", "home", kLine},
    {"tabler", "home-filled", kFill},
    {"tabler", "home-fill", kLine},
    {"fluent", "home-24-filled", kFill},
    {"fluent", "home-24-regular", kLine},
    {"ic", "home", kFill},     // under 8 bytes
    {"ic", "outline", kFill},  // 7 bytes, before the "outline-" test
    {"ic", "outline-home", kLine},
    {"ic", "twotone-home", kOther},
    {"ic", "twotone-", kOther},  // exactly 8 bytes
    {"ic", "baseline-home", kFill},
    {"ic", "round-home-twotone", kOther},  // two-tone before the set's rules
    {"ri", "home-fill", kFill},
    {"ri", "home-line", kLine},
    {"bi", "house", kLine},
    {"ph", "house-fill", kFill},
    {"mingcute", "home-2-fill", kFill},
    {"mingcute", "home-2-line", kLine},
    {"mdi", "home-outline", kLine},
    {"mdi", "home", kFill},
    {"eva", "home-outline", kLine},
    {"eva", "home", kFill},
    {"ion", "home-sharp", kFill},
    {"solar", "home-linear", kLine},
    {"solar", "home-outline", kLine},
    {"solar", "home-broken", kLine},
    {"solar", "home-bold", kFill},
    {"solar", "home", kOther},
    {"solar", "home-bold-duotone", kOther},  // two-tone test comes first
    {"solar", "home-line-duotone", kOther},
    {"heroicons", "home", kLine},
    {"heroicons", "home-solid", kFill},
    {"heroicons", "home-20-solid", kFill},
    {"heroicons", "home-16-solid", kFill},
    {"eos-icons", "home-outlined", kLine},
    {"eos-icons", "home-outline", kLine},
    {"eos-icons", "home", kFill},
    {"material-symbols", "home-outline-rounded", kLine},
    {"material-symbols", "home-rounded", kFill},
    {"material-symbols-light", "home-outline", kLine},
    // Rules on the prefix alone, before any set rule or name rule.
    {"fa6-solid", "star-line", kFill},
    {"fa6-solid", "star-duotone", kOther},
    {"simple-icons", "github", kFill},
    {"fa6-regular", "star-solid", kLine},
    {"some-outline", "star-fill", kLine},
    {"clarity-line", "star-fill", kLine},
    {"solid", "stars", kOther},  // no "-solid" suffix
    // Any other prefix: by the name.
    {"zz", "ab", kOther},
    {"zz", "-fil", kOther},  // 4 bytes
    {"zz", "-fill", kFill},  // 5 bytes
    {"zz", "outline-star-fill", kLine},
    {"zz", "star-bold", kFill},
    {"zz", "star", kOther},
    {"zz", "star-outlined", kLine},
    {"zz", "star-linear", kLine},
    {"zz", "star-regular", kLine},
    {"zz", "star-filled", kFill},
    {"zz", "star-solid", kFill},
    {"zz", "stars", kOther},
    {"zz", "x-two-tone", kOther},
    {"lucide", "x-two-tone", kOther},
    {"tabler", "a-duotone-b", kOther},
    // Exact, case-sensitive comparisons.
    {"zz", "Star-Fill", kOther},
    {"LUCIDE", "x", kOther},
    {"tabler", "home-FILLED", kLine},
    // ant-design: aliases followed first, then the name rules.
    {"ant-design", "account-book", kLine},
    {"ant-design", "alert-fill", kFill},
    {"ant-design", "alipay-circle", kFill},
    {"ant-design", "canlendar-twotone", kOther},
    {"ant-design", "home-filled", kFill},  // an icon, not an alias
    {"ant-design", "home-outlined", kLine},
    {"ant-design", "no-such-icon", kOther},
    {"zz", "account-book", kOther},  // no alias pass for other sets
    {"zz", "alipay-circle", kOther},
};

TEST(ClassifyStyle, Table) {
  for (const auto& c : kCases) {
    EXPECT_EQ(classify_style(c.prefix, c.name), c.style) << c.prefix << " / " << c.name;
  }
}

// The alias table is built on first use; concurrent first uses must wait for
// the one build (checked under the sanitizers in CI).
TEST(ClassifyStyle, ConcurrentFirstUseOfTheAliasTable) {
  std::vector<std::thread> threads;
  std::vector<std::string> styles(8);
  for (std::size_t i = 0; i < styles.size(); ++i) {
    threads.emplace_back([&, i] {
      styles[i] = std::string(classify_style("ant-design", "alert-fill")) +
                  std::string(classify_style("ant-design", "account-book"));
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& style : styles) EXPECT_EQ(style, "fillline");
}

}  // namespace
}  // namespace kemrit::styles
