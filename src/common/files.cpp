/*
 * Wraps open, read, write, fstat, rename and mkostemp so that each failure comes back as a Result
 * carrying os_error_text, while Fd closes the descriptor on every return path. write_all and
 * read_all loop over partial transfers and retry on EINTR; read_file, read_regular_file and
 * write_file build on them, and replace_file adds a temporary file and a rename so the target
 * changes in one step.
 */
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace kemrit::files {

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may accept fewer bytes than asked; the loop resumes from whatever is left.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string os_error_text(int error) {
  return std::generic_category().message(error) + " (os error " + std::to_string(error) + ")";
}

namespace {

Result<std::string> read_all(const Fd& fd) {
  std::string out;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // A zero-byte read is end of file, so an empty file yields an empty string.
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from being inherited by programs started later through exec.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(os_error_text(errno));
  return read_all(fd);
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Opening a named pipe without O_NONBLOCK waits for a writer; the check is
  // made on what was opened, so nothing can be swapped in between.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return fail(os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  // Refuses early from the reported size: with max_bytes 100, a 200-byte file fails here without
  // any read.
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return fail(os_error_text(EFBIG));
  // The size may be stale (a file that grows, or one of /proc that reports
  // none): the read itself stops one byte past the limit.
  std::string out(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), max_bytes) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    // A full buffer of max_bytes + 1 bytes means the file is over the limit; otherwise it grows by
    // doubling, never past max_bytes + 1. With a reported size of 0 and max_bytes 100 it starts at
    // 1 byte and grows 2, 4, ..., 64, 101.
    if (filled == out.size()) {
      if (filled > max_bytes) return fail(os_error_text(EFBIG));
      out.resize(std::min(out.size() * 2, max_bytes + 1));
    }
    const ssize_t n = ::read(fd.get(), out.data() + filled, out.size() - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  // Trims the spare byte and any unused room, leaving exactly what was read.
  out.resize(filled);
  return out;
}

Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return fail(os_error_text(errno));
  if (auto written = write_all(fd.get(), bytes); !written) return written;
  // close is checked because a write error may first be reported there.
  if (fd.close() != 0) return fail(os_error_text(errno));
  return {};
}

Result<void> create_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(os_error_text(ec.value()));
  return {};
}

Result<void> replace_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
  // mkostemp replaces the six X's with a unique suffix, so each writer gets its own hidden file in
  // the target folder and the rename stays within one file system.
  std::string temp = (folder / ("." + std::string(name) + ".XXXXXX")).string();
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return fail(os_error_text(errno));
  auto give_up = [&temp](int error) {
    ::unlink(temp.c_str());
    return fail(os_error_text(error));
  };
  // mkstemp makes the file 0600; the files it replaces are ordinary ones.
  if (::fchmod(fd.get(), 0644) != 0) return give_up(errno);
  // Removed directly here because write_all already carries its own error.
  if (auto written = write_all(fd.get(), bytes); !written) {
    ::unlink(temp.c_str());
    return written;
  }
  if (fd.close() != 0) return give_up(errno);
  // rename replaces the target in one step; on failure the temporary file is removed so that none
  // are left behind.
  if (::rename(temp.c_str(), (folder / std::string(name)).c_str()) != 0) return give_up(errno);
  return {};
}

}  // namespace kemrit::files
