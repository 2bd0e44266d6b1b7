#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
      {"folder", dir.path(), "!Is a directory (os error 21)"},
      {"device", "/dev/null", "!not a regular file"},
      {"missing", dir.path() / "missing", "!No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    auto read = testing::without_waiting_on(pipe, [&row] { return files::read_regular_file(row.path, 4096); });
    EXPECT_EQ(read ? *read : "!" + read.error(), row.expected) << row.label;
  }
}

// A file over the limit is refused whatever its size, after reading at most
// one byte more than the limit; a size the file system reports wrongly (none,
// for the files of /proc) changes nothing.
TEST(Files, ReadRegularFileStopsAtItsLimit) {
  testing::TempDir dir;
  const auto sparse = dir.path() / "sparse";
  {
    files::Fd fd(::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(::ftruncate(fd.get(), 8LL << 30), 0);  // 8 GiB, no block of it on the disk
  }
  struct Row {
    const char* label;
    std::string content;  // written to the file unless `path` is given
    std::size_t limit;
    std::string expected;  // "!" + error
    std::filesystem::path path = {};
  };
  const std::string too_large = "!File too large (os error 27)";
  const std::vector<Row> rows = {
      {"empty", "", 4, ""},
      {"at the limit", "abcd", 4, "abcd"},
      {"one byte over", "abcde", 4, too_large},
      {"a limit of nothing", "a", 0, too_large},
      {"above the first guess", std::string(100'000, 'x'), 100'000, std::string(100'000, 'x')},
      {"8 GiB, sparse", "", 4096, too_large, sparse},
      {"size reported as 0, content within the limit", "", 64, "Linux\n", "/proc/sys/kernel/ostype"},
      {"size reported as 0, content over the limit", "", 8, too_large, "/proc/self/status"},
  };
  for (const Row& row : rows) {
    std::filesystem::path path = row.path;
    if (path.empty()) {
      path = dir.path() / "file";
      ASSERT_TRUE(files::write_file(path, row.content));
    }
    auto read = files::read_regular_file(path, row.limit);
    EXPECT_EQ(read ? *read : "!" + read.error(), row.expected) << row.label;
  }
}

}  // namespace
}  // namespace kemrit
