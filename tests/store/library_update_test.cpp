// The update check's comparison of a downloaded document with the installed
// set: one installed fixture, and a table of downloads that differ (or not).
#include "store/library_update.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/db.h"
#include "store/install.h"
#include "store/libraries.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using nlohmann::json;
using testing::raw_sql;
using testing::TempDir;

// Names with capitals and non-ASCII letters, so that the walk of the rows
// ("ORDER BY name") and the byte-sorted names must agree; an alias and a
// rotated icon, so that resolving matters.
json installed_document() {
  return json::parse(R"({
    "prefix": "demo",
    "info": {"name": "Demo Icons", "license": {"title": "MIT", "url": "https://example.com/license"}},
    "width": 24, "height": 24,
    "icons": {
      "Zebra": {"body": "<path d=\"Z\"/>"},
      "arrow": {"body": "<path d=\"A\"/>", "rotate": 1},
      "bell-line": {"body": "<path d=\"B\"/>"},
      "éclair": {"body": "<path d=\"E\"/>", "width": 20},
      "ünder-fill": {"body": "<path d=\"U\"/>"}
    },
    "aliases": {"arrow-left": {"parent": "arrow", "hFlip": true}}
  })");
}

class LibraryUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_db(path_).has_value());
    auto installed = install_collection(path_, installed_document());
    ASSERT_TRUE(installed.has_value()) << installed.error();
  }
  std::string check(const json& document, std::string_view prefix = "demo") {
    auto result = check_library_update_job(path_, prefix, document);
    if (!result) return "error: " + result.error();
    return *result ? "true" : "false";
  }

  TempDir dir_;
  std::string path_ = dir_.file("icons.sqlite");
};

TEST_F(LibraryUpdate, ComparesLicenceCountAndEveryIcon) {
  struct Row {
    const char* label;
    std::function<void(json&)> change;
    const char* expected;
  };
  // clang-format off
  const Row rows[] = {
      {"identical", [](json&) {}, "false"},
      {"another name for the set (the user may have renamed it)", [](json& d) { d["info"]["name"] = "Renamed"; },
       "false"},
      {"licence title", [](json& d) { d["info"]["license"]["title"] = "Apache 2.0"; }, "true"},
      {"licence address", [](json& d) { d["info"]["license"]["url"] = "https://example.com/other"; }, "true"},
      {"no licence: the reader's defaults", [](json& d) { d["info"].erase("license"); }, "true"},
      {"one icon more", [](json& d) { d["icons"]["new"] = {{"body", "<n/>"}}; }, "true"},
      {"one alias more", [](json& d) { d["aliases"]["bell"] = {{"parent", "bell-line"}}; }, "true"},
      {"an icon renamed, the count unchanged", [](json& d) {
         d["icons"]["Zulu"] = d["icons"]["Zebra"];
         d["icons"].erase("Zebra");
       }, "true"},
      {"a body", [](json& d) { d["icons"]["bell-line"]["body"] = "<path d=\"b\"/>"; }, "true"},
      {"a width", [](json& d) { d["icons"]["éclair"]["width"] = 21; }, "true"},
      {"a transform (the alias flips no more)", [](json& d) { d["aliases"]["arrow-left"].erase("hFlip"); }, "true"},
      {"an alias whose parent is gone, names and count unchanged", [](json& d) {
         d["aliases"]["arrow-left"]["parent"] = "nowhere";
       }, "error: Invalid icon arrow-left"},
      {"no icons", [](json& d) { d.erase("icons"); }, "error: Collection has no icons"},
  };
  // clang-format on
  for (const Row& row : rows) {
    json document = installed_document();
    row.change(document);
    EXPECT_EQ(check(document), row.expected) << row.label;
  }
}

TEST_F(LibraryUpdate, StyleOfTheLastIconAlone) {
  // The bodies and names stay; only the stored style of the last row differs.
  raw_sql(path_, "UPDATE icons SET style='line' WHERE library='demo' AND name='ünder-fill'");
  EXPECT_EQ(check(installed_document()), "true");
}

TEST_F(LibraryUpdate, RenamedByTheUserIsNoUpdate) {
  ASSERT_TRUE(rename_library_job(path_, "demo", "我的图标").has_value());
  EXPECT_EQ(check(installed_document()), "false");
  // A reinstall keeps the user's name, so the check stays false after it.
  ASSERT_TRUE(install_collection(path_, installed_document()).has_value());
  EXPECT_EQ(check(installed_document()), "false");
}

TEST_F(LibraryUpdate, NotInstalledOrRemovedSetsHaveNoRow) {
  json other = installed_document();
  other["prefix"] = "never";
  EXPECT_EQ(check(other, "never"), "error: Query returned no rows");
  ASSERT_TRUE(remove_library_job(path_, "demo").has_value());
  EXPECT_EQ(check(installed_document()), "error: Query returned no rows");
}

TEST_F(LibraryUpdate, ExtraStoredRowAndBadColumns) {
  raw_sql(path_,
          "INSERT INTO icons(library,name,body,width,height,style) VALUES('demo','zz-extra','',1,1,'other');"
          "UPDATE libraries SET count=count+1 WHERE prefix='demo'");
  json document = installed_document();
  // Counting the extra row in: every name matches, then one row is left.
  EXPECT_EQ(check(document), "true");

  raw_sql(path_, "UPDATE libraries SET count=-1 WHERE prefix='demo'");
  EXPECT_EQ(check(document), "error: Integer -1 out of range at index 3");
  raw_sql(path_, "UPDATE libraries SET count='many' WHERE prefix='demo'");
  EXPECT_EQ(check(document), "error: Invalid column type Text at index: 3, name: count");
}

}  // namespace
}  // namespace kemrit::store
