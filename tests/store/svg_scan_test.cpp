// The scan's own bounds, with limits small enough to reach in a test: the
// depth below a given folder, the folder entries looked at, and the bytes
// read in one call.
#include "store/svg_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << content;
}

std::string names(const SvgScan& scan) {
  std::string out;
  for (const auto& item : scan.items) out += (out.empty() ? "" : ",") + item.name;
  return out;
}

TEST(SvgScanTest, DepthEntriesAndBytesAreBounded) {
  testing::TempDir dir;
  const fs::path top = dir.path() / "top";
  write(top / "a.svg", "<svg/>");
  write(top / "d1" / "b.svg", "<svg/>");
  write(top / "d1" / "d2" / "c.svg", "<svg/>");
  write(top / "d1" / "d2" / "d3" / "d.svg", "<svg/>");
  const std::vector<std::string> paths = {top.string()};

  struct Case {
    const char* label;
    ScanLimits limits;
    const char* expected;
  };
  const Case cases[] = {
      {"standard", ScanLimits{}, "a,b,c,d"},
      {"depth 2", ScanLimits{.max_depth = 2}, "a,b,c"},
      {"depth 0", ScanLimits{.max_depth = 0}, "a"},
      // Entries in the order they are looked at: a.svg, d1, then d1's b.svg and d2 ...
      {"4 entries", ScanLimits{.max_entries = 4}, "a,b"},
      {"2 entries", ScanLimits{.max_entries = 2}, "a"},
      // No file is read once the budget is spent; the file that spends it still counts.
      {"10 bytes", ScanLimits{.max_total_bytes = 10}, "a,b"},
      {"6 bytes", ScanLimits{.max_total_bytes = 6}, "a"},
      {"2 folder items", ScanLimits{.max_folder_items = 2}, "a,b"},
      {"6-byte files", ScanLimits{.max_file_bytes = 6}, "a,b,c,d"},
      {"5-byte files", ScanLimits{.max_file_bytes = 5}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(names(scan_svg_paths(paths, c.limits)), c.expected) << c.label;
}

TEST(SvgScanTest, TheReadIsCappedWhateverSizeTheFileReports) {
  // A /proc file reports size 0 and is read to its end, as a file that grows
  // while it is read would be: the cap still holds.
  testing::TempDir dir;
  const fs::path link = dir.path() / "maps.svg";
  fs::create_symlink("/proc/self/status", link);
  EXPECT_EQ(scan_svg_paths({link.string()}, ScanLimits{.max_file_bytes = 8}).items.size(), 0u);
  EXPECT_EQ(scan_svg_paths({link.string()}, ScanLimits{}).items.size(), 1u);
}

}  // namespace
}  // namespace kemrit::store
