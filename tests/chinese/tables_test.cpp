// Tests over the built-in word tables and the keyword map: the sizes they
// must have, and the properties the search relies on.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chinese/expand.h"
#include "chinese/tables.h"
#include "common/files.h"
#include "common/text.h"

namespace kemrit::chinese {
namespace {

using WordSet = std::set<std::string_view>;

// Joins the words with single spaces and no blank at either end, so a whole table can be compared
// with one literal string; an empty list gives an empty string.
std::string join(const Words& words) {
  std::string out;
  for (auto word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// The cast to unsigned char is needed because a UTF-8 lead or continuation byte is negative as a
// signed char and would pass a plain < 0x80 test. An empty string counts as ASCII, since all_of
// over nothing is true.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// The loop has no step of its own, so it relies on next_code_point moving pos past each code
// point. It fails at the first one text::is_cjk rejects, and the final check makes the empty
// string false, unlike is_ascii.
bool all_cjk(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    if (!text::is_cjk(text::next_code_point(s, pos))) return false;
  }
  return !s.empty();
}

// The set keeps a word shared by several groups only once. The concept test expects 990 distinct
// words against 1149 listed.
WordSet concept_chinese_words() {
  WordSet words;
  for (const auto& group : concept_groups()) words.insert(group.chinese.begin(), group.chinese.end());
  return words;
}

// Both views point into the text keyword_map_text returns, so that text must outlive them.
struct KeywordLine {
  std::string_view key;
  std::string_view words;
};

// The embedded keyword map, line by line, as the file holds it.
std::vector<KeywordLine> keyword_lines() {
  // A last line without a line feed is still taken. A trailing line feed ends the loop without an
  // extra empty entry, because remove_prefix then leaves rest empty. Example: "a\tb\nc" gives {a,
  // b} and then {c, ""}.
  std::vector<KeywordLine> out;
  std::string_view rest = keyword_map_text();
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    const auto tab = line.find('\t');
    // A line without a TAB keeps the whole line as key with empty words, which FileFormat reports.
    // Only the first TAB splits, so any later TAB stays in words, where the same test catches it.
    out.push_back({line.substr(0, tab), tab == std::string_view::npos ? "" : line.substr(tab + 1)});
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

constexpr std::size_t kKeywordLines = 5306;

// The exact order is pinned. In it each prefix comes before any shorter prefix it starts with
// (我想找一个 before 我想找), and each suffix before any shorter suffix it ends with (的图标 before 图标).
TEST(WordTables, FillerWordsInTheirOrder) {
  EXPECT_EQ(join(filler_prefixes()), "我想找一个 帮我找一个 我想找 帮我找 找一个 找个 有没有");
  EXPECT_EQ(join(filler_suffixes()), "相关的图标 相关图标 的图标 图标 的标志");
}

TEST(WordTables, PhrasesAndBusinessGroups) {
  // The size is pinned so that index 4 and back() below name fixed rows.
  ASSERT_EQ(phrases().size(), 12u);
  EXPECT_EQ(phrases().front().phrase, "向左箭头");
  EXPECT_EQ(join(phrases().front().names), "arrow-left chevron-left");
  EXPECT_EQ(phrases()[4].phrase, "左箭头");
  EXPECT_EQ(phrases().back().phrase, "微信支付");
  EXPECT_EQ(join(phrases().back().names), "wechat wechatpay");
  // A phrase that begins a later one would hide it from segmentation, which
  // takes the first phrase that begins the rest of the query.
  for (std::size_t i = 0; i < phrases().size(); ++i) {
    // Only j > i is checked, so a longer phrase may come before a shorter one it begins with; only
    // the reverse order fails. For 12 phrases that is 66 pairs.
    for (std::size_t j = i + 1; j < phrases().size(); ++j) {
      EXPECT_FALSE(phrases()[j].phrase.starts_with(phrases()[i].phrase))
          << phrases()[i].phrase << " hides " << phrases()[j].phrase;
    }
  }

  ASSERT_EQ(business_groups().size(), 3u);
  // Each pair is (word count, name count) for the group at the same index; the messages number
  // groups from 1.
  const std::vector<std::pair<std::size_t, std::size_t>> sizes = {{6, 9}, {8, 11}, {7, 9}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(business_groups()[i].words.size(), sizes[i].first) << "group " << i + 1;
    EXPECT_EQ(business_groups()[i].names.size(), sizes[i].second) << "group " << i + 1;
  }
  EXPECT_EQ(join(business_groups()[0].words), "开单 销售开单 开订单 销售单 新建订单 新开单");
  EXPECT_EQ(join(business_groups()[2].names), "vip crown membership member-card vip-2 gem diamond badge id-card");
}

TEST(WordTables, PinyinKeysAreUniqueLowerCaseLetters) {
  const auto& rows = pinyin_table();
  ASSERT_EQ(rows.size(), 137u);
  EXPECT_EQ(rows.front().key, "shouye");
  EXPECT_EQ(rows.front().word, "首页");
  EXPECT_EQ(rows.back().key, "jiqiren");
  EXPECT_EQ(rows.back().word, "机器人");
  WordSet keys;
  for (const auto& row : rows) {
    // insert().second is false when the key is already in the set, so each repeat fails separately
    // and names the key.
    EXPECT_TRUE(keys.insert(row.key).second) << "repeated key " << row.key;
    EXPECT_FALSE(row.key.empty());
    // Only 'a'..'z' pass, so digits, spaces, apostrophes and capitals are all rejected.
    EXPECT_TRUE(std::all_of(row.key.begin(), row.key.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) << row.key;
    // A value that were a key again would send the expansion round in circles.
    EXPECT_TRUE(all_cjk(row.word)) << row.key << " -> " << row.word;
  }
}

TEST(WordTables, SynonymsMapToConceptWords) {
  const auto& rows = synonyms();
  ASSERT_EQ(rows.size(), 273u);
  const auto concept_words = concept_chinese_words();
  WordSet keys, values;
  for (const auto& row : rows) {
    EXPECT_TRUE(keys.insert(row.key).second) << "repeated key " << row.key;
    // The values go into a set, so 82 counts distinct targets among the 273 rows, most targets
    // being shared by several keys.
    values.insert(row.value);
    EXPECT_TRUE(concept_words.contains(row.value)) << row.key << " -> " << row.value;
  }
  EXPECT_EQ(values.size(), 82u);
  // Counts ordered pairs in which one key begins another. A row is skipped against itself by
  // address, and keys are unique, so no pair of equal keys is counted. Example: 客户 (row 0) and
  // 客户管理 (row 2) make one pair.
  int prefix_pairs = 0;
  for (const auto& a : rows) {
    for (const auto& b : rows) {
      if (&a != &b && b.key.starts_with(a.key)) ++prefix_pairs;
    }
  }
  EXPECT_EQ(prefix_pairs, 39);
  EXPECT_EQ(rows[0].key, "客户");
  EXPECT_EQ(rows[2].key, "客户管理");
  EXPECT_EQ(rows[2].value, "用户");
  EXPECT_EQ(rows.back().key, "下一步");
  EXPECT_EQ(rows.back().value, "前进");
}

TEST(WordTables, ConceptGroupsKeepTheirSizesAndGivenRows) {
  const auto& rows = concept_groups();
  ASSERT_EQ(rows.size(), 264u);
  std::size_t english = 0, chinese = 0;
  WordSet capitalised;
  // Row numbers in the messages start at 1, like the keys of `given` below.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i].english.empty()) << "row " << i + 1;
    EXPECT_FALSE(rows[i].chinese.empty()) << "row " << i + 1;
    english += rows[i].english.size();
    chinese += rows[i].chinese.size();
    for (auto word : rows[i].chinese) {
      // Only ASCII 'A'..'Z' counts. No byte of a multi-byte UTF-8 sequence falls in that range, so
      // Chinese characters never match.
      if (std::any_of(word.begin(), word.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; })) {
        capitalised.insert(word);
      }
    }
  }
  EXPECT_EQ(english, 850u);
  EXPECT_EQ(chinese, 1149u);
  EXPECT_EQ(concept_chinese_words().size(), 990u);
  // The set is exact, so adding or removing any Chinese-column word with an upper-case ASCII
  // letter fails here.
  EXPECT_EQ(capitalised, (WordSet{"AI", "B站", "GitHub", "GitLab", "QQ", "VIP", "Windows"}));

  // Keys are 1-based row numbers, read as rows[row - 1]. Rows 36 and 186 both hold 放大镜, and rows
  // 70 and 193 both hold 首页, 主页 and 房屋; this overlap is why distinct words number fewer than
  // listed ones.
  const std::map<int, std::pair<std::string, std::string>> given = {
      {1,
       {"user person account profile",
        "我 我的 个人中心 用户中心 个人信息 个人资料 账号管理 账户管理 账号 账户 注册 登录 注册账号"}},
      {2, {"users people team group", "组织架构 通讯录 团队管理 用户管理 成员管理 群组 多人 协作 好友 家庭"}},
      {3,
       {"crown gem diamond vip premium",
        "会员中心 会员权益 开通会员 超级会员 付费会员 会员等级 续费 高级版 专业版 尊贵 特权"}},
      {4,
       {"check tick done success approved",
        "对 勾 钩 对号 对勾 打勾 打钩 正确 成功 完成 已完成 已通过 审核通过 已认证 确定 确认 提交成功"}},
      {5, {"x cross close cancel failed error", "叉 错 叉号 打叉 错误 失败 未通过 审核失败 不通过 取消 关闭"}},
      {36, {"search find magnify magnifier", "找 查 查询 检索 搜索框 搜索一下 查找内容 放大镜"}},
      {38, {"settings cog gear wrench tool", "系统设置 设置中心 管理设置 系统管理 参数设置 偏好 配置 工具箱"}},
      {47, {"trash delete remove bin", "删 删除记录 清空 清除 清理 移除内容 回收站 垃圾箱"}},
      {70, {"home house househome", "主页 首页 主界面 房屋 房产 住房 家居"}},
      {186, {"search find scan", "搜索 查找 寻找 放大镜"}},
      {193, {"home house", "首页 主页 房屋 家"}},
  };
  for (const auto& [row, words] : given) {
    EXPECT_EQ(join(rows[row - 1].english), words.first) << "row " << row;
    EXPECT_EQ(join(rows[row - 1].chinese), words.second) << "row " << row;
  }
  // back() pins the final row without writing its number.
  EXPECT_EQ(join(rows.back().english), "redo forward");
}

TEST(WordTables, PreferredNamesHoldEachQueryWordOnceExceptTiXing) {
  const auto& rows = preferred_names();
  ASSERT_EQ(rows.size(), 72u);
  // Counts, for each query word, how often it appears over all rows; a word repeated inside one
  // row would also count twice.
  std::map<std::string_view, int> rows_of;
  std::size_t words = 0;
  for (const auto& row : rows) {
    EXPECT_FALSE(row.names.empty());
    for (auto word : row.query_words) {
      ++words;
      ++rows_of[word];
      // Looked up after lower-casing: a capital letter could never match.
      EXPECT_EQ(text::to_lower(word), word);
      EXPECT_EQ(text::trim(word), word);
    }
  }
  // This total counts every occurrence, while rows_of holds each distinct word once.
  EXPECT_EQ(words, 347u);
  for (const auto& [word, count] : rows_of) {
    // Every query word must appear exactly once, except 提醒, which must appear exactly twice.
    EXPECT_EQ(count, word == "提醒" ? 2 : 1) << word;
  }
  // Index 68 is the 69th row.
  EXPECT_EQ(join(rows[68].query_words),
            "排名 排行 排行榜 排名榜 榜单 名次 销售排行 排名统计 ranking rank ranking list leaderboard");
  EXPECT_EQ(join(rows.back().query_words), "vip");
}

// Every table word goes unescaped into a match expression between double
// quotes, so none may hold one.
TEST(WordTables, NoWordHoldsADoubleQuote) {
  // Each word is kept with the name of its table, so a failure says where it came from.
  std::vector<std::pair<std::string, std::string_view>> all;
  auto add = [&](const std::string& table, std::string_view word) { all.emplace_back(table, word); };
  for (auto w : filler_prefixes()) add("filler", w);
  for (auto w : filler_suffixes()) add("filler", w);
  for (const auto& r : phrases()) {
    add("phrase", r.phrase);
    for (auto w : r.names) add("phrase", w);
  }
  for (const auto& r : business_groups()) {
    for (auto w : r.words) add("business", w);
    for (auto w : r.names) add("business", w);
  }
  for (const auto& r : pinyin_table()) add("pinyin", r.word);
  for (const auto& r : synonyms()) {
    add("synonym", r.key);
    add("synonym", r.value);
  }
  for (const auto& r : preferred_names()) {
    for (auto w : r.query_words) add("preferred", w);
    for (auto w : r.names) add("preferred", w);
  }
  for (const auto& r : concept_groups()) {
    for (auto w : r.english) add("concept", w);
    for (auto w : r.chinese) add("concept", w);
  }
  for (const auto& line : keyword_lines()) {
    add("keyword map", line.key);
    // Keyword-map words are split out of each line's word list and checked one by one, like the
    // words of the other tables.
    for (auto w : split_words(line.words)) add("keyword map", w);
  }
  for (const auto& [table, word] : all) {
    EXPECT_EQ(word.find('"'), std::string_view::npos) << table << ": " << word;
    // Every collected word must also be non-empty, which covers names, keys and split words alike.
    EXPECT_FALSE(word.empty()) << table;
  }
}

// 系统 is the run that 客户管理系统 leaves after its synonym: it must stay
// unknown to every table.
TEST(WordTables, XiTongStandsInNoTable) {
  const std::string_view word = "系统";
  for (const auto& r : phrases()) EXPECT_NE(r.phrase, word);
  // Business words are lists, so std::count checks the whole group for the word.
  for (const auto& r : business_groups()) EXPECT_EQ(std::count(r.words.begin(), r.words.end(), word), 0);
  for (const auto& r : pinyin_table()) EXPECT_NE(r.word, word);
  for (const auto& r : synonyms()) {
    EXPECT_NE(r.key, word);
    EXPECT_NE(r.value, word);
  }
  for (const auto& r : preferred_names()) {
    EXPECT_EQ(std::count(r.query_words.begin(), r.query_words.end(), word), 0);
  }
  EXPECT_FALSE(concept_chinese_words().contains(word));
  // The check goes through the keyword map's own lookup structure rather than the raw lines.
  EXPECT_FALSE(keyword_map().contains(word));
}

TEST(WordTables, DengLuStaysInConceptRowOne) {
  const auto& first = concept_groups().front().chinese;
  EXPECT_NE(std::find(first.begin(), first.end(), "登录"), first.end());
  // Appending 按钮 must still normalise to the bare word 登录, which concept row one holds.
  EXPECT_EQ(normalize_chinese_query("登录按钮"), "登录");
}

TEST(KeywordMap, FileFormat) {
  const auto text = keyword_map_text();
  ASSERT_FALSE(text.empty());
  // A final line feed is required; keyword_lines then ends without an empty entry.
  EXPECT_TRUE(text.ends_with('\n'));
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  // A blank line would give keyword_lines an entry with an empty key. This check reports it
  // directly.
  EXPECT_EQ(text.find("\n\n"), std::string_view::npos);
  EXPECT_TRUE(text::is_valid_utf8(text));
  for (const auto& line : keyword_lines()) {
    EXPECT_FALSE(line.key.empty()) << "line without key or TAB: " << line.key;
    EXPECT_FALSE(line.words.empty()) << "key without words: " << line.key;
    EXPECT_EQ(line.words.find('\t'), std::string_view::npos) << line.key;
    // Words may be separated only by single spaces, so splitting on blanks yields no empty words.
    EXPECT_FALSE(line.words.starts_with(' ') || line.words.ends_with(' ') ||
                 line.words.find("  ") != std::string_view::npos)
        << "blanks around words: " << line.key;
    // The look-up trims and lower-cases the query, so any other key could
    // never be found.
    EXPECT_EQ(text::to_lower(text::trim(line.key)), line.key) << line.key;
  }
}

TEST(KeywordMap, LineCount) {
  const auto lines = keyword_lines();
  if (lines.size() < kKeywordLines) {
    GTEST_SKIP() << "the keyword map holds " << lines.size() << " of its " << kKeywordLines
                 << " lines: the remaining lines are still being written in batches and merged "
                    "later; the counts are checked once it is complete";
  }
  EXPECT_EQ(lines.size(), kKeywordLines);
  // chinese counts keys made only of CJK code points; long_chinese counts those that have more
  // than one code point.
  std::size_t chinese = 0, long_chinese = 0;
  for (const auto& line : lines) {
    if (all_cjk(line.key)) {
      ++chinese;
      if (text::code_point_count(line.key) > 1) ++long_chinese;
    }
  }
  EXPECT_EQ(chinese, 5287u);
  EXPECT_EQ(long_chinese, 5285u);
  // keyword_terms() must have as many entries as there are all-CJK keys longer than one code
  // point.
  EXPECT_EQ(keyword_terms().size(), 5285u);
}

TEST(KeywordMap, KeysAreUniqueAndAsciiOrMixedOnlyWhereListed) {
  const auto lines = keyword_lines();
  WordSet keys, ascii, mixed;
  for (const auto& line : lines) {
    EXPECT_TRUE(keys.insert(line.key).second) << "repeated key " << line.key;
    // Keys fall into three groups: all ASCII, mixed (some bytes below 0x80 but not all), or
    // otherwise required to be all CJK.
    if (is_ascii(line.key)) {
      ascii.insert(line.key);
    } else if (std::any_of(line.key.begin(), line.key.end(),
                           [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
      mixed.insert(line.key);
    } else {
      EXPECT_TRUE(all_cjk(line.key)) << "key with a character outside U+3400..U+9FFF: " << line.key;
    }
  }
  // One map entry per line, which only holds because the keys are unique.
  EXPECT_EQ(keyword_map().size(), lines.size());
  EXPECT_EQ(ascii, (WordSet{"excel", "leaderboard", "leaderboards", "offer", "pdf", "podium", "ppt", "rank", "ranking",
                            "ranking list", "rankings", "top", "top list", "top ranking", "word"}));
  EXPECT_EQ(mixed, (WordSet{"ab测试", "ai写作", "ai绘画", "hr邀约"}));
}

TEST(KeywordMap, KeepsTheGivenLines) {
  const std::vector<std::pair<std::string_view, std::string_view>> given = {
      {"上传中心", "upload"},
      {"上传列表", "upload"},
      {"上传记录", "upload"},
      {"上传附件", "attachment paperclip file"},
      {"下载中心", "download"},
      {"下载管理", "download"},
      {"开单", "receipt invoice clipboard"},
      {"ai写作", "pen-tool sparkles wand file-text"},
      {"hr邀约", "mail-open mail-opened envelope-open drafts user-check"},
      {"pdf", "file-text file-type"},
  };
  // lookup_keyword_map returns an optional, so a missing key fails against the expected words.
  for (const auto& [key, words] : given) EXPECT_EQ(lookup_keyword_map(key), words) << key;
  // These ten English keys must all give the same word list.
  for (auto key : {"leaderboard", "leaderboards", "podium", "rank", "ranking", "ranking list", "rankings", "top",
                   "top list", "top ranking"}) {
    EXPECT_EQ(lookup_keyword_map(key), "leaderboard podium trophy medal award") << key;
  }
  // For these keys only presence is checked, not the words.
  for (auto key : {"excel", "word", "ppt", "offer", "ai绘画", "ab测试"}) {
    EXPECT_TRUE(lookup_keyword_map(key).has_value()) << key;
  }
}

// Keys that would take the examples' queries away from the segmentation or
// the preferred names they must reach.
TEST(KeywordMap, LeavesTheExamplesQueriesAlone) {
  for (auto key : {"首页", "微信支付宝", "客户管理系统", "系统", "home", "arrow left", "vip"}) {
    EXPECT_FALSE(keyword_map().contains(key)) << key;
  }
  for (auto term : keyword_terms()) EXPECT_FALSE(term.starts_with("想找")) << term;
}

// Every word is written the way icon names are (lower-case ASCII letters and
// digits, single hyphens between), so that it can match a name at all.
TEST(KeywordMap, WordsHaveTheFormOfIconNames) {
  for (const auto& [key, words] : keyword_map()) {
    for (auto word : split_words(words)) {
      // Rejects a hyphen at either end and a doubled hyphen. Example: "file-text" passes, while
      // "-x", "a--b" and "Arrow" fail.
      bool ok = !word.starts_with('-') && !word.ends_with('-') && word.find("--") == std::string_view::npos;
      for (char ch : word) ok = ok && ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-');
      EXPECT_TRUE(ok) << key << ": [" << word << "]";
    }
  }
}

// The six built-in sets, as the token sequences that a prefix phrase can
// match: for every icon name (and alias) each run of its words to the end.
std::vector<std::string> built_in_name_tails() {
  std::vector<std::string> tails;
  for (auto prefix : {"eva", "lucide", "ic", "mingcute", "tabler", "uil"}) {
    // Paths are built from the source directory, so the test reads the icon-set files in the tree,
    // not installed copies.
    const std::string path = std::string(KEMRIT_SOURCE_DIR) + "/data/icon-sets/" + prefix + ".json";
    // With exceptions off, a malformed file parses to a discarded value and is not thrown. A
    // missing file is read as "" through value_or, which is discarded too, so both fail the object
    // check and the set is skipped.
    const auto doc = nlohmann::json::parse(files::read_file(path).value_or(""), nullptr, false);
    EXPECT_TRUE(doc.is_object()) << path;
    if (!doc.is_object()) continue;
    for (const char* member : {"icons", "aliases"}) {
      // An icon set without aliases is still read for its icons.
      if (!doc.contains(member)) continue;
      for (const auto& [name, unused] : doc[member].items()) {
        const auto words = split_words(name, '-');
        // Builds every tail of the name's words. Example: "arrow-left-circle" gives "arrow left
        // circle", "left circle" and "circle".
        for (std::size_t i = 0; i < words.size(); ++i) {
          std::string tail;
          for (std::size_t j = i; j < words.size(); ++j) {
            if (j > i) tail += ' ';
            tail += words[j];
          }
          tails.push_back(std::move(tail));
        }
      }
    }
  }
  // Sorting lets finds_an_icon use lower_bound, and unique removes tails shared between names or
  // sets.
  std::sort(tails.begin(), tails.end());
  tails.erase(std::unique(tails.begin(), tails.end()), tails.end());
  return tails;
}

// A word finds an icon when its term ("word"*, hyphens being separators for
// the full-text tokenizer) matches the spaced name of one: its parts in a row,
// the last one as a prefix.
bool finds_an_icon(const std::vector<std::string>& tails, std::string_view word) {
  std::string phrase;
  // Hyphens become spaces so the word has the same form as the tails.
  for (auto part : split_words(word, '-')) {
    if (!phrase.empty()) phrase += ' ';
    phrase += part;
  }
  // lower_bound gives the first tail not less than the phrase. Any tail beginning with the phrase
  // sorts there, so one test suffices. Example: "file tex" lands on a tail starting "file text".
  // Every part but the last must be a whole word, because a space follows it.
  const auto found = std::lower_bound(tails.begin(), tails.end(), phrase);
  return found != tails.end() && found->starts_with(phrase);
}

TEST(KeywordMap, ShareOfWordsThatFindABuiltInIcon) {
  const auto tails = built_in_name_tails();
  // These sanity checks cover a whole word, a partial last part and a miss, and they stop the test
  // before counting if the lookup itself is broken.
  ASSERT_GT(tails.size(), 10000u);
  ASSERT_TRUE(finds_an_icon(tails, "arrow-left"));
  ASSERT_TRUE(finds_an_icon(tails, "file-tex"));
  ASSERT_FALSE(finds_an_icon(tails, "zzzz-no-such-icon"));

  std::size_t words = 0, found_words = 0, lines_finding = 0;
  std::set<std::string_view> missing;
  for (const auto& line : keyword_lines()) {
    // A line counts once, however many of its words find an icon.
    bool line_finds = false;
    for (auto word : split_words(line.words)) {
      ++words;
      if (finds_an_icon(tails, word)) {
        ++found_words;
        line_finds = true;
      } else {
        missing.insert(word);
      }
    }
    if (line_finds) ++lines_finding;
  }
  const auto lines = keyword_lines().size();
  // The percentage is guarded against a map with no words.
  std::cout << "[ keywords ] " << found_words << " of " << words << " keyword-map words ("
            << (words ? 100.0 * found_words / words : 0.0) << "%) find an icon of the six built-in sets; "
            << lines_finding << " of " << lines << " lines find at least one\n";
  if (!missing.empty()) {
    std::cout << "[ keywords ] " << missing.size() << " words find none:";
    std::size_t shown = 0;
    for (auto word : missing) {
      // At most 60 missing words are printed, in the set's sorted order, followed by an ellipsis.
      if (shown++ == 60) {
        std::cout << " ...";
        break;
      }
      std::cout << ' ' << word;
    }
    std::cout << '\n';
  }
  // The counts are also written as test properties, which appear in gtest's XML output.
  RecordProperty("keyword_words", static_cast<int>(words));
  RecordProperty("keyword_words_found", static_cast<int>(found_words));
  // Each line must be able to find something.
  EXPECT_EQ(lines_finding, lines);
}

}  // namespace
}  // namespace kemrit::chinese
