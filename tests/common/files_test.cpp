#include "common/files.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace kemrit
