#include "common/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/named_pipe.h"
#include "support/temp_dir.h"

namespace kemrit {
namespace {

TEST(Files, ReadAndWriteWithoutExceptions) {
  testing::TempDir dir;
  const auto file = dir.path() / "a.txt";
  ASSERT_TRUE(files::write_file(file, std::string("one\0two", 7)));
  EXPECT_EQ(files::read_file(file), std::string("one\0two", 7));
  ASSERT_TRUE(files::write_file(file, "x"));  // truncates
  EXPECT_EQ(files::read_file(file), "x");

  EXPECT_EQ(files::read_file(dir.path() / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(files::read_file(dir.path()).error(), "Is a directory (os error 21)");
  EXPECT_EQ(files::write_file(dir.path(), "x").error(), "Is a directory (os error 21)");
  EXPECT_EQ(files::write_file(dir.path() / "missing" / "a.txt", "x").error(), "No such file or directory (os error 2)");
}

// Only a regular file is read; anything else is refused at once, a named
// pipe without a writer included.
TEST(Files, ReadRegularFileRefusesEverythingElse) {
  testing::TempDir dir;
  const auto file = dir.path() / "shortcut.txt";
  const auto pipe = dir.path() / "pipe";
  ASSERT_TRUE(files::write_file(file, "alt+i"));
  testing::make_named_pipe(pipe);
  std::filesystem::create_symlink(file, dir.path() / "link-to-file");
  std::filesystem::create_symlink(pipe, dir.path() / "link-to-pipe");

  struct Row {
    const char* label;
    std::filesystem::path path;
    std::string expected;  // "!" + error
  };
  const std::vector<Row> rows = {
      {"regular file", file, "alt+i"},
      {"link to a regular file", dir.path() / "link-to-file", "alt+i"},
      {"named pipe", pipe, "!not a regular file"},
      {"link to a named pipe", dir.path() / "link-to-pipe", "!not a regular file"},
      {"folder", dir.path(), "!not a regular file"},
      {"device", "/dev/null", "!not a regular file"},
      {"missing", dir.path() / "missing", "!No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    auto read = testing::without_waiting_on(pipe, [&row] { return files::read_regular_file(row.path); });
    EXPECT_EQ(read ? *read : "!" + read.error(), row.expected) << row.label;
  }
}

}  // namespace
}  // namespace kemrit
