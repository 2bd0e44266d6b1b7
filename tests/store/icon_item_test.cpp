/*
 * Tests query_icon_rows, which runs a caller's SELECT over kIconColumns with positional parameters
 * and turns each row into an IconItem, and tests the JSON writers for IconItem and SearchResult. A
 * row holding a NULL or a wrongly typed value fails the whole call, with a message that names the
 * column's index and name, rather than yielding a partial list.
 */
#include "store/icon_item.h"

#include <gtest/gtest.h>

#include "store/db.h"
#include "store/records_json.h"
#include "store/search.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using testing::raw_sql;
using testing::TempDir;

// One placeholder for the icon id; the join supplies libraryName, license and licenseUrl from the
// libraries row.
const std::string kSelect =
    "SELECT " + std::string(kIconColumns) + " FROM icons i JOIN libraries l ON l.prefix=i.library WHERE i.id=?";

// Tables without NOT NULL constraints, so that a fixture can hold the NULLs
// and wrong types that an older or damaged file may carry.
void write_lax_fixture(const std::string& path) {
  // Written at version 9, so init_db finds the file current and leaves these lax tables as they
  // are.
  raw_sql(path,
          "CREATE TABLE libraries(prefix TEXT PRIMARY KEY,name,license,url,count);"
          "CREATE TABLE icons(id INTEGER PRIMARY KEY,library,name,body,width,height,"
          "favorite DEFAULT 0,style,UNIQUE(library,name));"
          "INSERT INTO libraries VALUES('set','Set','MIT','https://l',5);"
          "INSERT INTO icons VALUES"
          " (1,'set','home','<p/>',24,20,1,'line'),"
          " (2,'set','two','',16,16,2,'fill'),"
          " (3,'set','null-body',NULL,16,16,0,'line'),"
          " (4,'set','text-width','',' 24',16,0,'line'),"
          " (5,'set','null-favorite','',16,16,NULL,'line');"
          "PRAGMA user_version=9;");
  ASSERT_TRUE(init_db(path).has_value());
}

TEST(QueryIconRows, WritesItemsWithKeysInByteOrder) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  write_lax_fixture(path);
  auto db = open_db(path);
  ASSERT_TRUE(db.has_value());

  auto items = query_icon_rows(db->get(), kSelect, {std::int64_t{1}});
  ASSERT_TRUE(items.has_value()) << items.error();
  // Keys come out in byte order, as nlohmann::json's default object map keeps them.
  EXPECT_EQ(nlohmann::json(*items).dump(),
            R"([{"body":"<p/>","favorite":true,"height":20,"id":1,"library":"set",)"
            R"("libraryName":"Set","license":"MIT","licenseUrl":"https://l","name":"home",)"
            R"("style":"line","width":24}])");
  // Only the value 1 marks a favourite.
  EXPECT_EQ((*query_icon_rows(db->get(), kSelect, {std::int64_t{2}}))[0].favorite, false);
  // An id with no row gives an empty list, not an error.
  EXPECT_EQ(nlohmann::json(*query_icon_rows(db->get(), kSelect, {std::int64_t{99}})).dump(), "[]");
}

// The answer's writers move the texts of items they are handed whole; what
// they write is the same as for items they copy.
TEST(IconItemWriters, ItemsHandedOverWriteAsCopiedOnes) {
  // Field order: id, library, name, body, width, height, favorite, libraryName, license,
  // licenseUrl, style.
  const std::vector<IconItem> items = {
      {1, "set", "home", std::string(40, 'b'), 24, 20, true, "A set with a long name", "MIT", "https://l", "line"},
      {2, "set", "two", "", 16, 16, false, "Set", "Apache 2.0", "", "fill"},
  };
  const std::string copied = nlohmann::json(items).dump();
  const SearchResult result{items, 7, "home", 1.5};
  const std::string copied_result = nlohmann::json(result).dump();

  // Temporaries are passed, so the writers receive items they may move from.
  EXPECT_EQ(icon_items_to_json(std::vector<IconItem>(items)).dump(), copied);
  EXPECT_EQ(nlohmann::json(SearchResult(result)).dump(), copied_result);
  EXPECT_EQ(copied_result, R"({"elapsedMs":1.5,"items":)" + copied + R"(,"matchedQuery":"home","total":7})");
  EXPECT_NE(copied.find(R"("libraryName":"A set with a long name")"), std::string::npos) << copied;
}

TEST(QueryIconRows, ANullOrAWrongTypeFailsTheCall) {
  TempDir dir;
  const auto path = dir.file("icons.sqlite");
  write_lax_fixture(path);
  auto db = open_db(path);
  ASSERT_TRUE(db.has_value());

  // Indexes count the columns of kIconColumns from 0: body is 3, width 4 and favorite 6. A text '
  // 24' is refused rather than read as a number.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {3, "Invalid column type Null at index: 3, name: body"},
      {4, "Invalid column type Text at index: 4, name: width"},
      {5, "Invalid column type Null at index: 6, name: favorite"},
  };
  for (const auto& [id, error] : cases) {
    auto items = query_icon_rows(db->get(), kSelect, {id});
    ASSERT_FALSE(items.has_value()) << "id " << id << ": " << nlohmann::json(*items).dump();
    EXPECT_EQ(items.error(), error);
  }
  // Two values bound to one placeholder are refused, with a message containing this phrase.
  auto wrong_count = query_icon_rows(db->get(), kSelect, {std::int64_t{1}, std::int64_t{2}});
  ASSERT_FALSE(wrong_count.has_value());
  EXPECT_NE(wrong_count.error().find("Wrong number of parameters"), std::string::npos);
}

}  // namespace
}  // namespace kemrit::store
