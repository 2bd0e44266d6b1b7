#pragma once
// Whole-file reads and writes through the system calls, with every failure
// as a value. (A read error inside a std::ifstream iterator throws, which is
// how a folder named like a file once ended the start.)
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kemrit::files {

// An owned file descriptor, closed when it goes (-1: none).
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports what close reports (a write may fail only there).
  int close() { return ::close(release()); }

 private:
  int fd_;
};

// The whole file, or the system's text for the first failure ("Is a
// directory (os error 21)").
Result<std::string> read_file(const std::filesystem::path& path);

// The whole of a small file that must be a regular one, for files that only
// this program writes: anything else at the path (a named pipe, a device, a
// folder: "Is a directory (os error 21)") is refused without being read, and
// opening it never waits for a writer. A file of more than `max_bytes` is
// refused with "File too large (os error 27)" after reading at most one byte
// more, so that no size at the path costs more than the limit.
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Writes all of `bytes` to `fd`, again after an interrupted or partial write.
Result<void> write_all(int fd, std::string_view bytes);

// Creates or truncates the file and writes `bytes`.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

// Creates `folder` with any missing parents.
Result<void> create_folders(const std::filesystem::path& folder);

// Writes `bytes` as `name` in `folder`, creating or replacing it whole: a
// temporary file with a name of its own in the same folder, renamed over the
// target once complete (and removed when anything fails). A reader never sees
// half a file, and two writers at once never rename each other's file.
Result<void> replace_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// The system's text for an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int error);

}  // namespace kemrit::files
