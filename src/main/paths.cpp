/*
 * Resolves the desktop application's folders from environment variables and the account record,
 * and writes dragged SVG files into a per-user private folder. home_dir feeds app_data_dir, and
 * temp_dir feeds drag_out_dir. write_drag_out_file gets a descriptor from open_private_dir, which
 * creates the folder and checks it on the open descriptor, then creates the file relative to that
 * descriptor so the file lands in the folder that was checked.
 */
#include "main/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace kemrit::app {

namespace {

using files::Fd;

// Returns nullptr both when the variable is unset and when it is set but empty, so callers treat
// the two alike.
const char* non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Opens the drag-out folder as a folder of this user only.
Result<int> open_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  // Parents get the library's default mode and only the last folder gets 0700; an existing folder
  // (EEXIST) falls through to the checks below, which decide whether it is acceptable.
  std::filesystem::create_directories(dir.parent_path(), ec);
  if (ec) return fail(os_error_text(ec.value()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error_text(errno));

  struct stat link_info {};
  // lstat sees a link itself and gives a clear message; a link swapped in after this check is
  // still refused by O_NOFOLLOW below, which reports ELOOP.
  if (::lstat(dir.c_str(), &link_info) != 0) return fail(os_error_text(errno));
  if (S_ISLNK(link_info.st_mode)) return fail("The drag-out folder " + dir.string() + " is a symbolic link");

  Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOTDIR) return fail("The drag-out folder " + dir.string() + " is not a folder");
    if (errno == ELOOP) return fail("The drag-out folder " + dir.string() + " is a symbolic link");
    return fail(os_error_text(errno));
  }
  // Checked on the open folder itself, so a swap after the lstat changes nothing.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return fail("The drag-out folder " + dir.string() + " is not a folder");
  if (info.st_uid != ::geteuid()) {
    return fail("The drag-out folder " + dir.string() + " belongs to another user");
  }
  // Group or other bits on a folder of this user are cleared rather than refused, e.g. mode 0755
  // becomes 0700.
  if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return fail(os_error_text(errno));
  // The descriptor's ownership passes to the caller, which must close it.
  return fd.release();
}

}  // namespace

Result<std::filesystem::path> home_dir() {
  if (const char* home = non_empty_env("HOME")) return std::filesystem::path(home);
  // sysconf returns -1 when there is no fixed limit, hence the 16384-byte fallback.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd record {};
  struct passwd* found = nullptr;
  int rc = ::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found);
  // A missing record (rc 0 with found null) and an empty home field are refused like a lookup
  // error.
  if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir) {
    return fail("No home folder can be found for this user");
  }
  return std::filesystem::path(found->pw_dir);
}

Result<std::filesystem::path> app_data_dir() {
  auto home = home_dir();
  if (!home) return fail(std::move(home.error()));
  return *home / kDataFolderInHome;
}

Result<void> create_data_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  // Each prefix of the path is made in turn, e.g. "/a/b" tries "/", "/a", "/a/b". A prefix that
  // exists as a file also gives EEXIST, which the is_directory check afterwards catches.
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
      return fail(partial.string() + ": " + std::error_code(errno, std::generic_category()).message());
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    return fail(folder.string() + ": " + (ec ? ec.message() : std::string("Not a directory")));
  }
  return {};
}

std::filesystem::path temp_dir() {
  if (const char* tmp = non_empty_env("TMPDIR")) return std::filesystem::path(tmp);
  return "/tmp";
}

std::filesystem::path drag_out_dir() { return temp_dir() / ("kemrit-drag-" + std::to_string(::geteuid())); }

Result<std::filesystem::path> write_drag_out_file(const std::string& file_name, std::string_view svg) {
  const auto dir = drag_out_dir();
  auto dir_fd = open_private_dir(dir);
  if (!dir_fd) return fail(std::move(dir_fd.error()));
  // Wrapping the descriptor closes it on every return below.
  Fd folder(*dir_fd);

  // file_name is resolved relative to the checked folder; O_TRUNC replaces a file of the same name
  // from an earlier drag, and 0666 is reduced by the file-creation mask.
  Fd file(::openat(folder.get(), file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) return fail(os_error_text(errno));
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop resumes at written; an interrupted write is
  // retried.
  while (written < svg.size()) {
    ssize_t n = ::write(file.get(), svg.data() + written, svg.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    written += static_cast<std::size_t>(n);
  }
  // Released first so Fd does not close it twice; a failing close is reported because it can mean
  // the data did not reach the file.
  if (::close(file.release()) != 0) return fail(os_error_text(errno));
  return dir / file_name;
}

}  // namespace kemrit::app
