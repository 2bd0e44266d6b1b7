#pragma once
// Reading the SVG files and folders the user picked or dropped into import
// items, with a proposed set name. Touches no database.
#include <cstdint>
#include <string>
#include <vector>

namespace kemrit::store {

struct ScannedSvg {
  std::string name;  // the file name without its last extension, or "icon"
  std::string svg;   // the file's whole text
};

struct SvgScan {
  std::vector<ScannedSvg> items;
  std::string suggested_name;
};

// Bounds of one scan. Links are followed, so these (with each folder entered
// once and no link back into an enclosing folder) end every scan.
struct ScanLimits {
  std::size_t max_folder_items = 500;            // a folder adds nothing once the list holds this many
  std::size_t max_file_bytes = 5242880;          // larger files are passed over
  int max_depth = 64;                            // folder levels below a given folder
  std::size_t max_entries = 100000;              // folder entries looked at
  std::uint64_t max_total_bytes = 256ull << 20;  // bytes read; no file is read after this
};

SvgScan scan_svg_paths(const std::vector<std::string>& paths, const ScanLimits& limits);
// The scan with the standard limits. Unreadable paths add nothing; it never fails.
SvgScan scan_svg_paths_job(const std::vector<std::string>& paths);

}  // namespace kemrit::store
