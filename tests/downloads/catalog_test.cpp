// The online catalog: entries, their order and sources.json from a list, the
// file-system failures, and the fetch through the local HTTPS harness.
#include "downloads/catalog.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "common/files.h"
#include "support/env_var.h"
#include "support/https_harness.h"
#include "support/temp_dir.h"

namespace kemrit::downloads {
namespace {

using nlohmann::json;
using testing::EnvVar;
using testing::HttpsHarness;
using testing::read_bytes;
using testing::TempDir;

// The entries as the command writes them, keys in byte order.
std::string entries_text(const Result<std::vector<CatalogEntry>>& entries) {
  // A failed result becomes "error: " plus its text, so a single string comparison covers both
  // outcomes.
  if (!entries) return "error: " + entries.error();
  // nlohmann::json keeps object keys in a sorted map, which is what gives the byte order whatever
  // the insertion order.
  json list = json::array();
  for (const CatalogEntry& e : entries.value()) {
    list.push_back(
        {{"prefix", e.prefix}, {"name", e.name}, {"count", e.count}, {"license", e.license}, {"url", e.url}});
  }
  return list.dump();
}

// Renders only the prefixes, each followed by a space, for rows that test order alone; the
// trailing space marks such an expectation in the table.
std::string prefixes(const Result<std::vector<CatalogEntry>>& entries) {
  if (!entries) return "error: " + entries.error();
  std::string out;
  for (const CatalogEntry& e : *entries) out += e.prefix + " ";
  return out;
}

// Each test gets a fresh TempDir. The catalog is given data/icons.sqlite as its database path and
// writes sources.json into the website-logos folder beside it.
class Catalog : public ::testing::Test {
 protected:
  std::string db() const { return dir_.file("data/icons.sqlite"); }
  std::filesystem::path folder() const { return dir_.path() / "data" / "website-logos"; }
  std::string sources() const { return read_bytes((folder() / "sources.json").string()); }
  // The files in the logo folder, so a failed write can be seen to leave no temporary file.
  std::string folder_listing() const {
    std::string out;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      out += entry.path().filename().string() + " ";
    return out;
  }

  TempDir dir_;
};

TEST_F(Catalog, EntriesOrderAndSources) {
  struct Row {
    const char* label;
    const char* list;
    const char* entries;  // the written entries, or the prefixes in order (ending in " ")
    const char* sources;
  };
  // The rows share one folder and run in order, so each row's sources.json replaces the previous
  // one, and a null sources skips that check. Entries without a text name come first in prefix
  // order. Named entries follow, compared by their lower-cased bytes with ties broken by prefix.
  // In entries, url is the licence's url and not a homepage; homepages appear only in
  // sources.json, as an empty string when there is none.
  const Row rows[] = {
      {"empty list", "{}", "[]", "{}"},
      {"by lower-cased name, stable from prefix order; no text name first",
       R"({"g":{"name":"Gamma"},"a":{"name":"alpha"},"b2":{"name":"Beta"},"b1":{"name":"Beta"},"n":{"total":1},
           "x":{"name":7}})",
       "n x a b1 b2 g ", R"({"a":"","b1":"","b2":"","g":"","n":"","x":""})"},
      {"bytes, not a collation: Zeta before Äpfel; İ lowers to i + U+0307, after plain i",
       R"({"u":{"name":"Äpfel"},"z":{"name":"Zeta"},"i2":{"name":"İx"},"i1":{"name":"iz"}})", "i1 i2 z u ", nullptr},
      {"values copied whatever their type; a text licence gives two nulls",
       R"({"t":{"name":["N"],"total":"12","license":"MIT","author":{"url":5}},
           "o":{"name":"O","total":1.5,"license":{"title":{"t":1},"url":null}},
           "p":7})",
       R"([{"count":null,"license":null,"name":null,"prefix":"p","url":null},)"
       R"({"count":"12","license":null,"name":["N"],"prefix":"t","url":null},)"
       R"({"count":1.5,"license":{"t":1},"name":"O","prefix":"o","url":null}])",
       R"({"o":"","p":"","t":""})"},
      {"fixed homepages win over the author address; others take a text author address",
       R"({"bi":{"name":"Bootstrap Icons","author":{"url":"https://github.com/twbs"}},
           "mdi":{"name":"Material Design Icons","total":7447,"author":{"url":"https://pictogrammers.com/"},
                  "license":{"title":"Apache 2.0","url":"https://www.apache.org/licenses/LICENSE-2.0"}},
           "zz":{"name":"No Site","author":{"name":"x"}}})",
       R"([{"count":null,"license":null,"name":"Bootstrap Icons","prefix":"bi","url":null},)"
       R"({"count":7447,"license":"Apache 2.0","name":"Material Design Icons","prefix":"mdi",)"
       R"("url":"https://www.apache.org/licenses/LICENSE-2.0"},)"
       R"({"count":null,"license":null,"name":"No Site","prefix":"zz","url":null}])",
       R"({"bi":"https://icons.getbootstrap.com/","mdi":"https://pictogrammers.com/","zz":""})"},
      {"non-ASCII homepage written as it is, no blanks",
       R"({"cn":{"name":"中文","author":{"url":"https://例子.测试/图标 a"}}})", "cn ",
       R"({"cn":"https://例子.测试/图标 a"})"},
  };
  for (const Row& row : rows) {
    auto entries = catalog_from_list(db(), json::parse(row.list));
    const std::string expected = row.entries;
    // The expectation's trailing space chooses which renderer the result is compared through.
    EXPECT_EQ(expected.ends_with(' ') ? prefixes(entries) : entries_text(entries), expected) << row.label;
    if (row.sources) {
      EXPECT_EQ(sources(), row.sources) << row.label;
    }
  }
  // After all the rows the folder holds sources.json alone.
  EXPECT_EQ(folder_listing(), "sources.json ");
}

TEST_F(Catalog, SortIgnoresTheMachinesLanguage) {
  // Under a Turkish default locale "I" would lower to dotless "ı" (after "j");
  // the "ü" takes the name past the ASCII shortcut.
  const std::string saved = uloc_getDefault();
  // The ICU default locale is process-wide, so it is put back right after the call, before any
  // other code runs under tr_TR.
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("tr_TR", &status);
  auto entries = catalog_from_list(db(), json::parse(R"({"a":{"name":"Ikon ü"},"b":{"name":"jam"}})"));
  uloc_setDefault(saved.c_str(), &status);
  EXPECT_EQ(prefixes(entries), "a b ");
}

TEST_F(Catalog, FolderBeforeTheListCheckAndFileSystemFailures) {
  // The folder is created before the list is checked. An array fails with the invalid-list text,
  // yet website-logos now exists and holds no sources.json.
  EXPECT_EQ(entries_text(catalog_from_list(db(), json::array({1}))), "error: Invalid collection list");
  EXPECT_TRUE(std::filesystem::is_directory(folder()));
  EXPECT_FALSE(std::filesystem::exists(folder() / "sources.json"));

  // A folder named sources.json: the rename fails, no list, no temporary file left.
  std::filesystem::create_directory(folder() / "sources.json");
  // The text is the system message for EISDIR from files::os_error_text, after the same "error: "
  // prefix.
  EXPECT_EQ(entries_text(catalog_from_list(db(), json::parse(R"({"a":{}})"))),
            "error: " + files::os_error_text(EISDIR));
  EXPECT_EQ(folder_listing(), "sources.json ");

  // A file where the folder should be.
  TempDir other;
  std::filesystem::create_directories(other.path() / "d");
  std::ofstream(other.file("d/website-logos")) << "x";
  // With a plain file at d/website-logos the folder cannot be made, and the failure carries
  // ENOTDIR's message.
  EXPECT_EQ(entries_text(catalog_from_list(other.file("d/icons.sqlite"), json::object())),
            "error: " + files::os_error_text(ENOTDIR));
}

TEST_F(Catalog, ConcurrentCallsReplaceSourcesWhole) {
  // Eight writers with lists of different sizes, and a reader that must only
  // ever see one of them whole.
  std::vector<std::string> expected;
  std::vector<json> lists;
  for (int writer = 0; writer < 8; ++writer) {
    json list = json::object(), sources = json::object();
    for (int i = 0; i < 2000 + writer * 500; ++i) {
      const std::string prefix = "w" + std::to_string(writer) + "-" + std::to_string(i);
      list[prefix] = {{"author", {{"url", "https://example.com/" + prefix}}}};
      sources[prefix] = "https://example.com/" + prefix;
    }
    lists.push_back(std::move(list));
    expected.push_back(sources.dump());
  }
  // A first write puts a whole document in place, so the reader's first read already finds one of
  // the expected texts.
  ASSERT_TRUE(catalog_from_list(db(), lists[0]).has_value());
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = sources();
      // A read that matches none of the eight documents counts as torn: partly written, mixed from
      // two lists, or empty.
      if (std::find(expected.begin(), expected.end(), seen) == expected.end()) ++torn;
    }
  });
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int writer = 0; writer < 8; ++writer) {
    // Each writer writes its own list ten times, and all eight run at once against the same
    // database path.
    writers.emplace_back([&, writer] {
      for (int round = 0; round < 10; ++round) {
        if (!catalog_from_list(db(), lists[writer])) ++failures;
      }
    });
  }
  for (auto& w : writers) w.join();
  // done is set only after every writer has joined, so the reader keeps checking for as long as
  // writes can happen.
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  // No temporary file may remain after the concurrent writes.
  EXPECT_EQ(folder_listing(), "sources.json ");
}

TEST_F(Catalog, FetchedThroughTheDownloadClient) {
  // catalog fetches the list through the client that KEMRIT_TEST_NETWORK configures, and must
  // order it as catalog_from_list does: alpha before Beta.
  HttpsHarness harness(
      json::array({{{"path", "/api/collections"}, {"json", {{"b", {{"name", "Beta"}}}, {"a", {{"name", "alpha"}}}}}}}));
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());
  EXPECT_EQ(prefixes(catalog(db())), "a b ");
  // Exactly one request is made, to that path.
  EXPECT_EQ(harness.requested_paths(), std::vector<std::string>{"/api/collections"});

  // A failed fetch answers the download text and leaves sources.json as it was.
  harness.set_routes(json::array({{{"path", "/api/collections"}, {"status", 503}}}));
  EXPECT_EQ(prefixes(catalog(db())), "error: 下载源返回 HTTP 503");
  // These are the a and b entries of the first fetch, with empty homepages.
  EXPECT_EQ(sources(), R"({"a":"","b":""})");

  // missing.json is never written in dir_, so building the client fails before any request is
  // made.
  EnvVar broken("KEMRIT_TEST_NETWORK", dir_.file("missing.json"));
  EXPECT_EQ(prefixes(catalog(db())), "error: 无法初始化下载连接");
}

}  // namespace
}  // namespace kemrit::downloads
