// download_collection against the local HTTPS harness: the mirror order, the
// checks that skip a mirror, the repository fallback and the final text, with
// the requests each case makes, in order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "downloads/download.h"
#include "support/env_var.h"
#include "support/https_harness.h"

namespace {

using kemrit::downloads::download_collection;
using kemrit::testing::EnvVar;
using kemrit::testing::HttpsHarness;
using nlohmann::json;

// Short names of the sources: "m1:icons" ... "m4:info", "repo".
std::string source_path(const std::string& prefix, const std::string& source) {
  // For the prefix lucide, m2:info maps to /mirror2/npm/@iconify-json/lucide/info.json and
  // m4:icons to /mirror4/@iconify-json/lucide/icons.json, since mirror 4 has no /npm segment. A
  // mirror source name must have the form mN:file, because its second character and its text from
  // index 3 are read directly.
  if (source == "repo") return "/repo/iconify/icon-sets/master/json/" + prefix + ".json";
  const char mirror = source[1];
  const std::string file = source.substr(3) + ".json";
  const std::string base = mirror == '4' ? "/mirror4" : std::string("/mirror") + mirror + "/npm";
  return base + "/@iconify-json/" + prefix + "/" + file;
}

// update replaces top-level keys whole, so an extra info or prefix overwrites the default rather
// than merging into it.
json document(const std::string& prefix, json extra = json::object()) {
  json doc = {{"prefix", prefix}, {"icons", {{"home", {{"body", "<path d=\"M0 0h24\"/>"}}}}}, {"width", 24}};
  doc.update(extra);
  return doc;
}

// expected stays null and is compared only when error is empty.
struct Row {
  const char* label;
  std::string prefix;
  std::map<std::string, json> served;  // source → route fields; the rest answer 404
  std::vector<std::string> asked;      // sources requested, in order
  std::string error;                   // empty: success with `expected`
  json expected = nullptr;
};

TEST(DownloadCollection, MirrorsInOrderThenTheRepository) {
  // Eighty characters is the longest accepted prefix; the 81-character row is refused.
  const std::string long_prefix(80, '7');
  // This description replaces the info inside mirror 2's document, so the expected result loses
  // Old and extra.
  const json ant_description = {{"name", "Ant Design Icons"}, {"license", {{"title", "MIT"}}}};
  // A mirror is skipped when its document names another prefix or has no icons, or when its
  // description is missing, is no object or has no text name. Each skip moves on to the next
  // mirror's icons. The repository's document is taken as it is, with no description request. When
  // every source fails, only the repository's failure text follows the fixed lead-in. Invalid
  // prefixes fail before any request.
  const std::vector<Row> rows = {
      {"mirror 1 answers 404: mirror 2's document with its description",
       "ant-design",
       {{"m2:icons", {{"json", document("ant-design", {{"info", {{"name", "Old"}, {"extra", 1}}}})}}},
        {"m2:info", {{"json", ant_description}}}},
       {"m1:icons", "m2:icons", "m2:info"},
       "",
       document("ant-design", {{"info", ant_description}})},
      {"another set's document, then no icons, are skipped",
       "skip",
       {{"m1:icons", {{"json", document("other")}}},
        {"m2:icons", {{"json", {{"prefix", "skip"}, {"icons", json::object()}}}}},
        {"m3:icons", {{"json", document("skip")}}},
        {"m3:info", {{"json", {{"name", "Three"}}}}}},
       {"m1:icons", "m2:icons", "m3:icons", "m3:info"},
       "",
       document("skip", {{"info", {{"name", "Three"}}}})},
      {"descriptions as an array, without a text name, missing: skipped",
       "desc",
       {{"m1:icons", {{"json", document("desc")}}},
        {"m1:info", {{"json", json::array({"name", "Array"})}}},
        {"m2:icons", {{"json", document("desc")}}},
        {"m2:info", {{"json", {{"name", 5}}}}},
        {"m3:icons", {{"json", document("desc")}}},
        {"m4:icons", {{"json", document("desc")}}},
        {"m4:info", {{"json", {{"name", "Four"}}}}}},
       {"m1:icons", "m1:info", "m2:icons", "m2:info", "m3:icons", "m3:info", "m4:icons", "m4:info"},
       "",
       document("desc", {{"info", {{"name", "Four"}}}})},
      {"every source 404: only the repository's text",
       "0123",
       {},
       {"m1:icons", "m2:icons", "m3:icons", "m4:icons", "repo"},
       "主源与备用源均下载失败。GitHub：下载源返回 HTTP 404"},
      {"the repository's document as it is, its info without a name",
       "repo-only",
       {{"m1:icons", {{"body", "{"}}}, {"repo", {{"json", document("repo-only", {{"info", {{"author", "x"}}}})}}}},
       {"m1:icons", "m2:icons", "m3:icons", "m4:icons", "repo"},
       "",
       document("repo-only", {{"info", {{"author", "x"}}}})},
      {"the repository holds another set",
       "wrong-repo",
       {{"m1:icons", {{"status", 500}}}, {"repo", {{"json", document("other")}}}},
       {"m1:icons", "m2:icons", "m3:icons", "m4:icons", "repo"},
       "主源与备用源均下载失败。GitHub：下载内容不是所选图标库的数据"},
      {"the repository's body is not JSON",
       "bad-repo",
       {{"repo", {{"body", "<html>"}}}},
       {"m1:icons", "m2:icons", "m3:icons", "m4:icons", "repo"},
       "主源与备用源均下载失败。GitHub：下载源返回了无效或不完整的 JSON 数据"},
      {"a prefix of 80 characters",
       long_prefix,
       {{"m1:icons", {{"json", document(long_prefix)}}}, {"m1:info", {{"json", {{"name", "Long"}}}}}},
       {"m1:icons", "m1:info"},
       "",
       document(long_prefix, {{"info", {{"name", "Long"}}}})},
      {"empty prefix", "", {}, {}, "图标库标识无效"},
      {"81 characters", std::string(81, 'a'), {}, {}, "图标库标识无效"},
      {"upper case", "Lucide", {}, {}, "图标库标识无效"},
      {"underscore", "my_set", {}, {}, "图标库标识无效"},
      {"not ASCII", "图标", {}, {}, "图标库标识无效"},
      {"a path", "../x", {}, {}, "图标库标识无效"},
  };

  // All rows' routes go into one harness; every row that serves anything has its own prefix, so
  // their paths never collide.
  json routes = json::array();
  for (const Row& row : rows) {
    for (const auto& [source, fields] : row.served) {
      json route = fields;
      route["path"] = source_path(row.prefix, source);
      routes.push_back(route);
    }
  }
  HttpsHarness harness(routes);
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());

  for (const Row& row : rows) {
    // Requests build up across rows, so only those after before belong to this row.
    const std::size_t before = harness.requested_paths().size();
    auto got = download_collection(row.prefix);
    if (row.error.empty()) {
      ASSERT_TRUE(got) << row.label << ": " << got.error();
      EXPECT_EQ(*got, row.expected) << row.label;
    } else {
      ASSERT_FALSE(got) << row.label;
      EXPECT_EQ(got.error(), row.error) << row.label;
    }
    const auto paths = harness.requested_paths();
    std::vector<std::string> asked(paths.begin() + static_cast<std::ptrdiff_t>(before), paths.end());
    std::vector<std::string> expected;
    // Expected sources become full paths with the row's prefix, so a request to the wrong source
    // or in another order fails the comparison.
    for (const std::string& source : row.asked) expected.push_back(source_path(row.prefix, source));
    EXPECT_EQ(asked, expected) << row.label;
  }
}

// With an unreadable network file, building the client fails, the initialisation text is returned
// and the harness records no request at all.
TEST(DownloadCollection, AClientThatCannotBeBuiltStopsEverything) {
  HttpsHarness harness;
  EnvVar network("KEMRIT_TEST_NETWORK", harness.file("missing.json"));
  auto got = download_collection("lucide");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "无法初始化下载连接");
  EXPECT_TRUE(harness.requested_paths().empty());
}

}  // namespace
