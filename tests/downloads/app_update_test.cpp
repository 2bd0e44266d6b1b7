// The application update check: reading version texts, building the answer
// from a version document, and asking the two servers in order.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/text.h"
#include "downloads/app_update.h"
#include "downloads/http.h"
#include "support/env_var.h"
#include "support/https_harness.h"
#include "support/temp_dir.h"

namespace {

using kemrit::downloads::app_update_info;
using kemrit::downloads::check_app_update;
using kemrit::downloads::parse_version_triplet;
using kemrit::testing::EnvVar;
using kemrit::testing::HttpsHarness;
using nlohmann::json;
using Triplet = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// The answer expected whenever a given download or homepage URL is refused.
constexpr const char* kSite = "https://kemrit.vellox-labs.com/";

TEST(ParseVersionTriplet, ReadsLeadingDigitsOfThreeParts) {
  // Surrounding white space, ASCII or Unicode, is trimmed and any run of lower-case v is dropped.
  // Each of the three dot-separated parts then yields its leading ASCII digits, or 0 when it has
  // none, is missing, or exceeds 32 bits: 4294967295 still fits, but 4294967296 reads as 0. Parts
  // past the third are ignored.
  const std::vector<std::pair<std::string, Triplet>> rows = {
      {"0.2.4", {0, 2, 4}},
      {" v0.3.0 \n", {0, 3, 0}},
      {"vvv1.2.3", {1, 2, 3}},
      {"V1.2.3", {0, 2, 3}},  // only lower-case v is dropped
      {"0.2.4-beta.1", {0, 2, 4}},
      {"1", {1, 0, 0}},
      {"1.2", {1, 2, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"1..3", {1, 0, 3}},
      {"4294967295.0.1", {4294967295u, 0, 1}},
      {"4294967296.1.1", {0, 1, 1}},
      {"99999999999999999999.2.3", {0, 2, 3}},
      {"x.y.z", {0, 0, 0}},
      {"", {0, 0, 0}},
      {"\u30002.0.0\u00a0", {2, 0, 0}},  // Unicode white space
      {"+1.2.3", {0, 2, 3}},
      {"１.2.3", {0, 2, 3}},  // a full-width digit is no ASCII digit
  };
  // The text is quoted in the failure message so white space in it stays visible.
  for (const auto& [text, expected] : rows) EXPECT_EQ(parse_version_triplet(text), expected) << "\"" << text << "\"";
}

TEST(AppUpdateInfo, AnswerFromTheVersionDocument) {
  struct Row {
    const char* label;
    json document;
    std::string latest;
    bool has_update;
  };
  // The current version is 0.2.4 and the triplets are compared, so 0.2.10 is newer (10 > 4), while
  // 0.2.4-beta.1 and v0.2.4 equal it. latest_version keeps the trimmed text as written. When
  // version is missing, is not text, or the document is no object, latest_version falls back to
  // the current version and has_update is false.
  const std::vector<Row> rows = {
      {"0.2.10 is numerically newer", {{"version", "0.2.10"}}, "0.2.10", true},
      {"a leading v stays in latestVersion", {{"version", "v0.3.0"}}, "v0.3.0", true},
      {"white space is trimmed", {{"version", " \t0.3.0\n"}}, "0.3.0", true},
      {"a pre-release of the same triplet", {{"version", "0.2.4-beta.1"}}, "0.2.4-beta.1", false},
      {"1 means 1.0.0", {{"version", "1"}}, "1", true},
      {"the same version written with v", {{"version", "v0.2.4"}}, "v0.2.4", false},
      {"an older version", {{"version", "0.2.3"}}, "0.2.3", false},
      {"no version", json::object(), "0.2.4", false},
      {"a version that is no text", {{"version", 3}}, "0.2.4", false},
      {"a document that is no object", json::array({1, 2}), "0.2.4", false},
  };
  for (const Row& row : rows) {
    const auto info = app_update_info("0.2.4", row.document);
    EXPECT_EQ(info.current_version, "0.2.4") << row.label;
    EXPECT_EQ(info.latest_version, row.latest) << row.label;
    EXPECT_EQ(info.has_update, row.has_update) << row.label;
  }

  // A URL is kept as given when it starts with one of the two accepted origins and a slash. The
  // bare origin without its slash, http, a longer host, upper case, the origin appearing later in
  // a path, a leading space and non-text values all give kSite.
  const std::vector<std::pair<json, std::string>> urls = {
      {"https://kemrit.vellox-labs.com/download", "https://kemrit.vellox-labs.com/download"},
      {"https://kemrit-apps.pages.dev/d/Kemrit.dmg?arch=arm64#x",
       "https://kemrit-apps.pages.dev/d/Kemrit.dmg?arch=arm64#x"},
      {"https://kemrit.vellox-labs.com/", "https://kemrit.vellox-labs.com/"},
      {"https://kemrit.vellox-labs.com", kSite},  // the root without its "/"
      {"http://kemrit.vellox-labs.com/download", kSite},
      {"https://kemrit.vellox-labs.com.evil.example/", kSite},
      {"https://KEMRIT.vellox-labs.com/", kSite},
      {"https://evil.example/https://kemrit.vellox-labs.com/", kSite},
      {" https://kemrit.vellox-labs.com/", kSite},
      {42, kSite},
      {nullptr, kSite},
  };
  for (const auto& [given, expected] : urls) {
    // The same value goes into downloadUrl and homepageUrl, so both fields are checked against one
    // rule.
    const auto info = app_update_info("0.2.4", {{"downloadUrl", given}, {"homepageUrl", given}});
    EXPECT_EQ(info.download_url, expected) << given;
    EXPECT_EQ(info.homepage_url, expected) << given;
  }

  const auto full =
      app_update_info("0.2.4", {{"notes", {"first", 2, nullptr, "second"}}, {"releasedAt", "2025-03-01"}});
  EXPECT_EQ(full.notes, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(full.released_at, "2025-03-01");
  // A notes value that is not an array gives no notes, and a releasedAt that is not text gives an
  // empty string.
  const auto none = app_update_info("0.2.4", {{"notes", "just text"}, {"releasedAt", 20250301}});
  EXPECT_TRUE(none.notes.empty());
  EXPECT_EQ(none.released_at, "");
}

// Server 2 is asked only after server 1 failed; when both fail the answer is
// server 2's text.
TEST(CheckAppUpdate, AsksTheServersInOrder) {
  HttpsHarness harness;
  // The base built with closedPort stands for the unreachable server in the rows. Site and mirror
  // are two paths on the same harness, told apart in the request log.
  const std::string closed = harness.base("closedPort") + "/site";
  const std::string site = harness.base() + "/site";
  const std::string mirror = harness.base() + "/site-mirror";
  const json newer = {{"version", "9.0.0"}, {"notes", {"n"}}};
  struct Row {
    const char* label;
    json routes;
    json servers;
    std::vector<std::string> asked;
    std::string error;  // empty: an answer with latestVersion 9.0.0
  };
  // A path with no route answers 404, which is how server 1 fails in the second row. An
  // unreachable server leaves no log entry, so asked holds only the servers that were reached.
  const std::vector<Row> rows = {
      {"server 1 answers",
       json::array({{{"path", "/site/version.json"}, {"json", newer}}}),
       {site, mirror},
       {"/site/version.json"},
       ""},
      {"server 1 fails, server 2 answers",
       json::array({{{"path", "/site-mirror/version.json"}, {"json", newer}}}),
       {site, mirror},
       {"/site/version.json", "/site-mirror/version.json"},
       ""},
      {"server 1 unreachable, server 2 404",
       json::array(),
       {closed, mirror},
       {"/site-mirror/version.json"},
       "下载源返回 HTTP 404"},
      {"server 1 404, server 2 unreachable", json::array(), {site, closed}, {"/site/version.json"}, "无法连接下载源"},
  };
  for (const Row& row : rows) {
    harness.set_routes(row.routes);
    // Each row points KEMRIT_TEST_NETWORK at a network file listing that row's two update servers.
    EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file({{"updateServers", row.servers}}));
    // The log grows across rows, so only entries after before belong to this row's check.
    const std::size_t before = harness.log().size();
    auto got = check_app_update();
    if (row.error.empty()) {
      ASSERT_TRUE(got) << row.label << ": " << got.error();
      EXPECT_EQ(got->latest_version, "9.0.0") << row.label;
      EXPECT_TRUE(got->has_update) << row.label;
      EXPECT_EQ(got->notes, std::vector<std::string>{"n"}) << row.label;
    } else {
      ASSERT_FALSE(got) << row.label;
      EXPECT_EQ(got.error(), row.error) << row.label;
    }
    const auto log = harness.log();
    std::vector<std::string> asked;
    for (std::size_t i = before; i < log.size(); ++i) {
      asked.push_back(log[i].at("path"));
      // The user agent carries the version of the VERSION file.
      EXPECT_EQ(log[i].at("userAgent"), "Kemrit/" + std::string(kemrit::downloads::app_version())) << row.label;
    }
    EXPECT_EQ(asked, row.asked) << row.label;
  }

  const std::string version = kemrit::testing::read_bytes(std::string(KEMRIT_SOURCE_DIR) + "/VERSION");
  // The file ends in a line break, which is why it is trimmed before the comparison.
  EXPECT_EQ(kemrit::downloads::app_version(), kemrit::text::trim(version));

  // Pointing the variable at missing.json makes the check fail with the initialisation text rather
  // than any server's text.
  EnvVar broken("KEMRIT_TEST_NETWORK", harness.file("missing.json"));
  auto got = check_app_update();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "无法初始化更新检查连接");
}

}  // namespace
