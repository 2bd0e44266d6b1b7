#include "chinese/expand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "chinese/tables.h"

namespace kemrit::chinese {
namespace {

struct Case {
  std::string query;
  std::string expected;
};

// Control characters written as escapes, so that test names stay one line.
void PrintTo(const Case& c, std::ostream* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out << "query [";
  for (char ch : c.query) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      *out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    } else {
      *out << ch;
    }
  }
  *out << "]";
}

// The match expressions of the examples and edge cases. The rows that reach
// the keyword map use only lines that the map must keep as they are, so the
// table holds whatever the rest of the map says.
const std::vector<Case> kExpansions = {
    // Pinyin first: blanks anywhere and upper case still name the row.
    {"shouye", R"("首页"*)"},
    {"Shou Ye", R"("首页"*)"},
    {" SHOU\tYE\n", R"("首页"*)"},
    {"首页", R"("首页"*)"},
    // A vertical tab is not one of the blanks that pinyin drops.
    {"shou\vye", R"("shou"* AND "ye"*)"},
    // Phrases: a group of the icon names with blanks for hyphens.
    {"向左箭头", R"(("arrow left"* OR "chevron left"*))"},
    {"  向左箭头\u3000", R"(("arrow left"* OR "chevron left"*))"},
    {"zuojiantou", R"(("arrow left"* OR "chevron left"*))"},
    {"左对齐", R"(("align left"*))"},
    // Business term: its nine names, then the keyword-map words of 开单.
    {"开单", R"(("receipt"* OR "invoice"* OR "receipt text"* OR "file invoice"* OR "receipt add"* OR )"
             R"("receipt plus"* OR "file plus"* OR "file add"* OR "order"* OR "receipt"* OR "invoice"* OR )"
             R"("clipboard"*))"},
    {"kaidan", R"(("receipt"* OR "invoice"* OR "receipt text"* OR "file invoice"* OR "receipt add"* OR )"
               R"("receipt plus"* OR "file plus"* OR "file add"* OR "order"* OR "receipt"* OR "invoice"* OR )"
               R"("clipboard"*))"},
    // Keyword map without preferred names: hyphens kept.
    {"pdf", R"(("file-text"* OR "file-type"*))"},
    {" PDF ", R"(("file-text"* OR "file-type"*))"},
    {"AI写作", R"(("pen-tool"* OR "sparkles"* OR "wand"* OR "file-text"*))"},
    // Keyword map with preferred names: the names, then the words, all spaced.
    {"ranking list", R"(("leaderboard"* OR "podium"* OR "trophy"* OR "chart bar"* OR "list ordered"* OR "medal"* OR )"
                     R"("award"* OR "leaderboard"* OR "podium"* OR "trophy"* OR "medal"* OR "award"*))"},
    {"Leaderboard", R"(("leaderboard"* OR "podium"* OR "trophy"* OR "chart bar"* OR "list ordered"* OR "medal"* OR )"
                    R"("award"* OR "leaderboard"* OR "podium"* OR "trophy"* OR "medal"* OR "award"*))"},
    // A second blank makes it no key: plain segments.
    {"ranking  list", R"("ranking"* AND "list"*)"},
    // Segmentation.
    {"arrow left", R"("arrow"* AND "left"*)"},
    {"Home", R"("home"*)"},
    {"arrow-left", R"("arrow"* AND "left"*)"},
    {"arrow左箭头", R"("arrow"* AND ("arrow left"* OR "chevron left"*))"},
    {"微信支付宝", R"(("wechat"* OR "wechatpay"*) AND "宝"*)"},
    {"客户管理系统", R"("用户"* AND "系统"*)"},
    // A synonym key as long as the vocabulary word wins; a longer word does not.
    {"x 正确", R"("x"* AND "确认"*)"},
    {"x 查找", R"("x"* AND "搜索"*)"},
    {"x 查找内容", R"("x"* AND "查找内容"*)"},
    // An unknown run stays whole, also where a known word starts inside it.
    {"龘靐登录", R"("龘靐登录"*)"},
    {"我想找一个登录图标", R"("我"* AND "想找一个登录图标"*)"},
    // Unicode: full lower-casing (final sigma), letters and digits beyond ASCII.
    {"ÉCOLE", R"("é"* AND "cole"*)"},
    {"ΟΔΟΣ", "\"οδο\xCF\x82\"*"},
    {"１２３", R"("１２３"*)"},
    {"ARROW_LEFT", R"("arrow"* AND "left"*)"},
    // Only the first 12 segments count.
    {"one two three four five six seven eight nine ten eleven twelve thirteen",
     R"("one"* AND "two"* AND "three"* AND "four"* AND "five"* AND "six"* AND "seven"* AND )"
     R"("eight"* AND "nine"* AND "ten"* AND "eleven"* AND "twelve"*)"},
    {"a,b;c.d/e|f(g)h[i]j{k}l<m>n",
     R"("a"* AND "b"* AND "c"* AND "d"* AND "e"* AND "f"* AND "g"* AND "h"* AND "i"* AND "j"* AND )"
     R"("k"* AND "l"*)"},
    // No expression at all.
    {"", ""},
    {"   ", ""},
    {"\u3000\u00a0\t", ""},
    {"？！，。、…", ""},
    {"\"*()-", ""},
};

class Expansion : public ::testing::TestWithParam<Case> {};

TEST_P(Expansion, GivesTheExactMatchExpression) {
  EXPECT_EQ(expand_chinese_query(GetParam().query), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, Expansion, ::testing::ValuesIn(kExpansions),
                         [](const auto& info) { return "row_" + std::to_string(info.index); });

// A double quote in the query can never reach a term: it only separates.
TEST(Expansion, QuotesAndOperatorsInTheQueryOnlySeparate) {
  EXPECT_EQ(expand_chinese_query(R"(arrow" OR "x)"), R"("arrow"* AND "or"* AND "x"*)");
  EXPECT_EQ(expand_chinese_query("NEAR(a b)"), R"("near"* AND "a"* AND "b"*)");
}

// Malformed UTF-8 (the page never sends it, but a caller might) is dropped
// like punctuation rather than copied into a term.
TEST(Expansion, MalformedBytesOnlySeparate) {
  EXPECT_EQ(expand_chinese_query("arrow\xFF\xFEleft"), R"("arrow"* AND "left"*)");
  EXPECT_EQ(expand_chinese_query("\xE9\xA6"), "");
}

// Every keyword term that segmentation reaches (no phrase, synonym key or
// vocabulary word begins it) becomes the group of its words, hyphens kept;
// the longest term wins over the shorter terms it begins with.
TEST(Expansion, KeywordTermsSegmentToTheirWordGroups) {
  std::vector<std::string_view> vocabulary;
  for (const auto& group : concept_groups()) {
    vocabulary.insert(vocabulary.end(), group.chinese.begin(), group.chinese.end());
  }
  const std::string tail = "龘";
  int checked = 0;
  for (auto term : keyword_terms()) {
    const std::string query = std::string(term) + tail;
    bool reached = true;
    for (const auto& row : phrases()) reached = reached && !query.starts_with(row.phrase);
    for (const auto& row : synonyms()) reached = reached && !query.starts_with(row.key);
    for (auto word : vocabulary) reached = reached && !query.starts_with(word);
    if (!reached) continue;
    std::string expected = "(";
    for (auto word : split_words(keyword_map().at(term))) {
      if (expected.size() > 1) expected += " OR ";
      expected += "\"" + std::string(word) + "\"*";
    }
    expected += ") AND \"" + tail + "\"*";
    ASSERT_EQ(expand_chinese_query(query), expected) << "term " << term;
    ++checked;
  }
  std::cout << "[ keywords ] " << checked << " of " << keyword_terms().size()
            << " keyword terms reached by segmentation\n";
}

const std::vector<std::pair<std::string, std::optional<std::string>>> kCoreTerms = {
    {"我想找一个登录图标", "登录"},
    {"登录？", "登录"},
    {"登录?", "登录"},
    {"登录。？?", "登录"},
    {"登录按钮", "登录"},
    {"登录", std::nullopt},
    {"找个锁", std::nullopt},
    {"  帮我找一个 设置 相关的图标 ", "设置"},
    {"有没有首页图标？", "首页"},
    // Only one filler prefix and one filler suffix go.
    {"我想找我想找登录", "我想找登录"},
    {"登录图标图标", "登录图标"},
    {"客户管理系统", "客户管理"},
    {"微信支付宝", "微信支付"},
    {"我想找一个图标", std::nullopt},
    {"图标", std::nullopt},
    {"？", std::nullopt},
    {"   ", std::nullopt},
    {"", std::nullopt},
    {"arrow left", std::nullopt},
    // A mark that is not at the very end stays.
    {"登录？ ？", "登录？"},
};

TEST(NormalizeChineseQuery, GivesTheCoreTerm) {
  for (const auto& [query, expected] : kCoreTerms) {
    EXPECT_EQ(normalize_chinese_query(query), expected) << "query [" << query << "]";
  }
}

TEST(LookupPinyin, IgnoresBlanksAndCaseButNothingElse) {
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
      {"shouye", "首页"},         {"SHOUYE", "首页"},
      {" shou ye ", "首页"},      {"shou\tye\r\n\f", "首页"},
      {"jiqiren", "机器人"},      {"zuojiantou", "左箭头"},
      {"shou\vye", std::nullopt}, {"shouye1", std::nullopt},
      {"shou-ye", std::nullopt},  {"shouy", std::nullopt},
      {"首页", std::nullopt},     {"", std::nullopt},
      {"  ", std::nullopt},       {"ｓｈｏｕｙｅ", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(lookup_pinyin(text), expected) << "text [" << text << "]";
  }
}

TEST(LookupKeywordMap, TrimsAndLowerCasesTheKey) {
  EXPECT_EQ(lookup_keyword_map("pdf"), "file-text file-type");
  EXPECT_EQ(lookup_keyword_map("\u3000PDF\u00a0"), "file-text file-type");
  EXPECT_EQ(lookup_keyword_map("Ranking List"), "leaderboard podium trophy medal award");
  EXPECT_EQ(lookup_keyword_map("HR邀约"), "mail-open mail-opened envelope-open drafts user-check");
  EXPECT_EQ(lookup_keyword_map("ranking  list"), std::nullopt);
  EXPECT_EQ(lookup_keyword_map("首页"), std::nullopt);
  EXPECT_EQ(lookup_keyword_map(""), std::nullopt);
}

using Names = std::vector<std::string_view>;

TEST(BusinessTermNames, MatchesATrimmedBusinessWordExactly) {
  const Names order = {"receipt",      "invoice",   "receipt-text", "file-invoice", "receipt-add",
                       "receipt-plus", "file-plus", "file-add",     "order"};
  const Names customer = {"contact", "address-book", "user",   "user-round", "users",  "user-profile",
                          "id-card", "user-card",    "person", "profile",    "account"};
  EXPECT_EQ(business_term_names("开单"), order);
  EXPECT_EQ(business_term_names("新开单"), order);
  EXPECT_EQ(business_term_names(" 客户中心\u3000"), customer);
  EXPECT_EQ(business_term_names("客户管理系统"), std::nullopt);
  EXPECT_EQ(business_term_names("客"), std::nullopt);
  EXPECT_EQ(business_term_names("vip"), std::nullopt);
}

TEST(PreferredIconNames, BusinessTermsFirstThenTheFirstRowHoldingTheWord) {
  const Names bell = {"bell", "bell-ring", "notification", "notifications", "alarm", "megaphone"};
  const Names ranking = {"leaderboard", "podium", "trophy", "chart-bar", "list-ordered", "medal", "award"};
  const Names vip = {"crown", "vip", "diamond", "gem", "badge", "id-card", "membership"};
  const Names member = {"vip", "crown", "membership", "member-card", "vip-2", "gem", "diamond", "badge", "id-card"};
  EXPECT_EQ(preferred_icon_names("提醒"), bell);  // also in a later row
  EXPECT_EQ(preferred_icon_names("ranking list"), ranking);
  EXPECT_EQ(preferred_icon_names(" RANKING LIST "), ranking);
  EXPECT_EQ(preferred_icon_names("VIP"), vip);
  EXPECT_EQ(preferred_icon_names("会员"), member);
  EXPECT_EQ(preferred_icon_names("开单"), business_term_names("开单"));
  EXPECT_EQ(preferred_icon_names("ranking"), ranking);
  EXPECT_EQ(preferred_icon_names("rankinglist"), std::nullopt);
  EXPECT_EQ(preferred_icon_names(""), std::nullopt);
}

// The derived tables are built once even when the first uses come at the
// same time (run under the sanitizers in CI), and every thread sees them whole.
TEST(DerivedTables, ConcurrentFirstUseSeesOneBuild) {
  std::atomic<bool> go{false};
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      results[i] = expand_chinese_query("客户管理系统") + "|" + expand_chinese_query("pdf");
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) {
    EXPECT_EQ(result, R"("用户"* AND "系统"*|("file-text"* OR "file-type"*))");
  }
  EXPECT_EQ(&keyword_map(), &keyword_map());
}

TEST(DerivedTables, KeywordTermsAreTheLongChineseKeysLongestFirst) {
  std::size_t expected_terms = 0;
  for (const auto& [key, words] : keyword_map()) {
    bool chinese = !key.empty();
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < key.size(); ++chars) {
      const auto c = static_cast<unsigned char>(key[pos]);
      // Three-byte UTF-8 sequences from E3 90 80 (U+3400) to E9 BF BF (U+9FFF).
      const bool cjk = pos + 2 < key.size() && c >= 0xE3 && c <= 0xE9 &&
                       !(c == 0xE3 && static_cast<unsigned char>(key[pos + 1]) < 0x90);
      chinese = chinese && cjk;
      pos += cjk ? 3 : 1;
    }
    if (chinese && chars > 1) ++expected_terms;
  }
  const auto& terms = keyword_terms();
  EXPECT_EQ(terms.size(), expected_terms);
  for (std::size_t i = 1; i < terms.size(); ++i) {
    ASSERT_GE(terms[i - 1].size(), terms[i].size()) << terms[i - 1] << " before " << terms[i];
  }
  for (auto term : terms) EXPECT_TRUE(keyword_map().contains(term)) << term;
}

}  // namespace
}  // namespace kemrit::chinese
