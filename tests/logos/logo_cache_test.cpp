// The per-set cache file: what counts as a cached logo, and the one prefix
// that is never cached.
#include "logos/logo_cache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/named_pipe.h"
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

// Only a regular file of at most 1 MiB counts: a larger one, a folder or a
// named pipe (never waited on) is no cache, and the look-up goes on.
TEST(LogoCache, OnlySmallRegularFilesAreRead) {
  TempDir dir;
  const auto file = dir.file("set.json");
  auto string_of_size = [](std::size_t size) { return "\"" + std::string(size - 2, 'A') + "\""; };
  for (const auto& [size, cached] :
       {std::pair<std::size_t, bool>{kMaxCacheFileBytes, true}, {kMaxCacheFileBytes + 1, false}}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << string_of_size(size);
    auto read = read_cached_logo(dir.path(), "set");
    EXPECT_EQ(read.has_value(), cached) << size << " bytes";
    if (read) {
      EXPECT_EQ(read->size(), size - 2);
    }
  }
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_FALSE(read_cached_logo(dir.path(), "set").has_value()) << "folder";
  std::filesystem::remove(file);
  testing::make_named_pipe(file);
  EXPECT_FALSE(testing::without_waiting_on(file, [&] { return read_cached_logo(dir.path(), "set"); }).has_value())
      << "named pipe";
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
