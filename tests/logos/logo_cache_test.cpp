// The per-set cache file: what counts as a cached logo, and the one prefix
// that is never cached.
#include "logos/logo_cache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kemrit::logos {
namespace {

using testing::read_bytes;
using testing::TempDir;

TEST(LogoCache, WhatCountsAsCached) {
  TempDir dir;
  struct Row {
    const char* label;
    std::string content;
    const char* cached;  // "-" when the file counts as no cache
  };
  const Row rows[] = {
      {"a data URL", R"("data:image/png;base64,AAAA")", "data:image/png;base64,AAAA"},
      {"white space around it", " \t\r\n\"x\"\n ", "x"},
      {"the empty string", R"("")", ""},
      {"a string that is no data URL", R"("hello")", "hello"},
      {"escapes read", R"("a\u00e9\/b")", "aé/b"},
      {"an object", R"({"url":"x"})", "-"},
      {"a number", "5", "-"},
      {"broken JSON", R"("abc)", "-"},
      {"trailing text", R"("a" "b")", "-"},
      {"a byte-order mark is not white space", "\xEF\xBB\xBF\"x\"", "-"},
      {"empty file", "", "-"},
  };
  for (const Row& row : rows) {
    std::ofstream(dir.file("set.json"), std::ios::binary | std::ios::trunc) << row.content;
    auto cached = read_cached_logo(dir.path(), "set");
    EXPECT_EQ(cached ? *cached : "-", row.cached) << row.label;
  }
  EXPECT_FALSE(read_cached_logo(dir.path(), "missing").has_value());
}

TEST(LogoCache, WritesWholeAndNeverOverSources) {
  TempDir dir;
  ASSERT_TRUE(write_cached_logo(dir.path(), "set", "data:image/png;base64,AA==").has_value());
  EXPECT_EQ(read_bytes(dir.file("set.json")), R"("data:image/png;base64,AA==")");
  EXPECT_EQ(read_cached_logo(dir.path(), "set").value(), "data:image/png;base64,AA==");

  std::ofstream(dir.file("sources.json"), std::ios::binary) << R"({"sources":"https://example.com/"})";
  EXPECT_FALSE(logo_cache_name("sources").has_value());
  EXPECT_FALSE(read_cached_logo(dir.path(), "sources").has_value());
  ASSERT_TRUE(write_cached_logo(dir.path(), "sources", "data:image/png;base64,AA==").has_value());
  EXPECT_EQ(read_bytes(dir.file("sources.json")), R"({"sources":"https://example.com/"})");
}

}  // namespace
}  // namespace kemrit::logos
