#include "store/svg_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "common/files.h"
#include "common/text.h"

namespace kemrit::store {

namespace {

constexpr std::string_view kDefaultSuggestedName = "导入的素材";
constexpr std::string_view kFallbackIconName = "icon";
constexpr int kMaxAncestors = 4096;

using files::Fd;

using FolderId = std::pair<dev_t, ino_t>;

// The path's components without empty ones and ".", as a path library
// splits them.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    if (!piece.empty() && piece != ".") out.push_back(piece);
    start = end + 1;
  }
  return out;
}

// The last component of a path (`from_end` 0) or of its parent (1), when
// there is one, it is not "..", and it is valid text.
std::optional<std::string> name_component(std::string_view path, std::size_t from_end) {
  const auto parts = components(path);
  if (parts.size() <= from_end) return std::nullopt;
  const std::string_view part = parts[parts.size() - 1 - from_end];
  if (part == ".." || !text::is_valid_utf8(part)) return std::nullopt;
  return std::string(part);
}

// A file name's last extension, as a path library sees it: none for ".svg"
// or "..", "" for "a.".
std::optional<std::string_view> extension(std::string_view file_name) {
  if (file_name == "..") return std::nullopt;
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return file_name.substr(dot + 1);
}

bool has_svg_extension(std::string_view file_name) {
  auto ext = extension(file_name);
  if (!ext || ext->size() != 3) return false;
  return ((*ext)[0] | 0x20) == 's' && ((*ext)[1] | 0x20) == 'v' && ((*ext)[2] | 0x20) == 'g';
}

std::string item_name(std::string_view file_name) {
  std::string_view stem = file_name;
  if (extension(file_name)) stem = file_name.substr(0, file_name.rfind('.'));
  if (!text::is_valid_utf8(stem)) return std::string(kFallbackIconName);
  return std::string(stem);
}

class Scan {
 public:
  explicit Scan(const ScanLimits& limits) : limits_(limits) {}

  void add_path(const std::string& path) {
    struct stat st {};
    // A path with a NUL byte names no file (the system would read a shorter one).
    const bool exists = path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      if (!suggested_) suggest(name_component(path, 0));
      Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
      if (folder.get() < 0) return;
      enclosing_ = ancestors(folder.get());
      collect_svg_files(std::move(folder), 0);
      return;
    }
    const auto parts = components(path);
    if (parts.empty() || !has_svg_extension(parts.back())) return;
    if (!suggested_) suggest(name_component(path, 1));
    if (!exists || !S_ISREG(st.st_mode)) return;  // a FIFO or device is never opened
    Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() >= 0) add_file(file.get(), parts.back());
  }

  SvgScan finish() {
    if (!suggested_) result_.suggested_name = kDefaultSuggestedName;
    return std::move(result_);
  }

 private:
  void suggest(std::optional<std::string> name) {
    if (!name) return;
    result_.suggested_name = std::move(*name);
    suggested_ = true;
  }

  static std::optional<FolderId> folder_id(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
  }

  // The folders that enclose `fd`'s folder, up to the root: a link back into
  // one of them is not followed.
  static std::set<FolderId> ancestors(int fd) {
    std::set<FolderId> out;
    std::optional<Fd> current(std::in_place, ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    auto previous = folder_id(fd);
    for (int i = 0; current->get() >= 0 && i < kMaxAncestors; ++i) {
      auto id = folder_id(current->get());
      if (!id || id == previous) break;  // the root is its own parent
      out.insert(*id);
      previous = id;
      Fd parent(::openat(current->get(), "..", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
      current.emplace(parent.release());
    }
    if (previous) out.insert(*previous);
    return out;
  }

  bool folder_full() const { return result_.items.size() >= limits_.max_folder_items; }

  void collect_svg_files(Fd folder, int depth) {
    if (folder_full() || depth > limits_.max_depth) return;
    auto id = folder_id(folder.get());
    if (!id || enclosing_.contains(*id) || !entered_.insert(*id).second) return;

    DIR* dir = ::fdopendir(folder.get());
    if (!dir) return;
    const int dir_fd = folder.release();
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (entries_ >= limits_.max_entries) break;
      ++entries_;
      names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
      if (folder_full()) break;
      struct stat st {};
      if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        Fd child(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        if (child.get() >= 0) collect_svg_files(std::move(child), depth + 1);
      } else if (S_ISREG(st.st_mode) && has_svg_extension(name)) {
        Fd file(::openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (file.get() >= 0) add_file(file.get(), name);
      }
    }
    ::closedir(dir);
  }

  // Reads one regular file whole, at most one byte past the limit, and adds
  // it when it is small enough and UTF-8 text.
  void add_file(int fd, std::string_view file_name) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (static_cast<std::uint64_t>(st.st_size) > limits_.max_file_bytes) return;
    if (bytes_read_ >= limits_.max_total_bytes) return;
    // The size is a hint: the file may change while it is read.
    const std::size_t cap = limits_.max_file_bytes + 1;
    std::string content(std::min<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, cap), '\0');
    std::size_t size = 0;
    for (;;) {
      if (size == content.size()) {
        if (size == cap) break;
        content.resize(std::min(cap, size * 2));
      }
      const ssize_t got = ::read(fd, content.data() + size, content.size() - size);
      if (got < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (got == 0) break;
      size += static_cast<std::size_t>(got);
    }
    bytes_read_ += size;
    if (size > limits_.max_file_bytes) return;
    content.resize(size);
    if (!text::is_valid_utf8(content)) return;
    result_.items.push_back({item_name(file_name), std::move(content)});
  }

  const ScanLimits& limits_;
  SvgScan result_;
  bool suggested_ = false;
  std::set<FolderId> entered_;
  std::set<FolderId> enclosing_;
  std::size_t entries_ = 0;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace

SvgScan scan_svg_paths(const std::vector<std::string>& paths, const ScanLimits& limits) {
  Scan scan(limits);
  for (const auto& path : paths) scan.add_path(path);
  return scan.finish();
}

SvgScan scan_svg_paths_job(const std::vector<std::string>& paths) { return scan_svg_paths(paths, ScanLimits{}); }

}  // namespace kemrit::store
