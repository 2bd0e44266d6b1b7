#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "store/illustrations.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

// The page works out the series a dropped folder goes to with its own cut of
// the name; both read this table, so neither cut can drift from the other.
TEST(CollectionNames, CutAsThePageCutsThem) {
  const std::string path = std::string(KEMRIT_SOURCE_DIR) + "/tests/store/collection_names.json";
  const auto table = nlohmann::json::parse(testing::read_bytes(path), nullptr, false);
  ASSERT_TRUE(table.is_object()) << path;
  ASSERT_FALSE(table["cases"].empty());
  for (const auto& row : table["cases"]) {
    const std::string name = row["name"];
    EXPECT_EQ(normalize_collection(name), row["collection"].get<std::string>()) << row["label"].get<std::string>();
  }
}

}  // namespace
}  // namespace kemrit::store
