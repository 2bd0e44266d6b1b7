// json_budget FILE...: parses each file as a downloaded body is parsed
// (parse_json_body, in 1 MiB pieces) and prints one line per file: its size,
// what the parse counted against its memory budget as a multiple of the size,
// the margin (budget over counted; below 1 the document is refused), and how
// far the process's resident memory rose above what it was with the body
// held, also as a multiple of the size. Then, over all files, the largest
// ratio and the smallest margin.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/files.h"
#include "downloads/download.h"
#include "downloads/http.h"
#include "stats.h"

using kemrit::bench::reset_peak_memory;
using kemrit::bench::status_kib;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: json_budget FILE...\n");
    return 2;
  }
  double worst_ratio = 0;
  double least_margin = 1e9;
  std::string worst_file, least_file;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    auto bytes = kemrit::files::read_file(path);
    if (!bytes) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), bytes.error().c_str());
      return 1;
    }
    kemrit::downloads::Body body;
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < bytes->size(); at += kPiece) body.append(std::string_view(*bytes).substr(at, kPiece));
    const std::size_t size = bytes->size();
    std::string().swap(*bytes);
    const std::size_t budget = kemrit::downloads::json_memory_budget(size);

    ::malloc_trim(0);
    reset_peak_memory();
    const long before = status_kib("VmRSS");
    std::size_t counted = 0;
    bool accepted = false;
    {
      auto value = kemrit::downloads::parse_json_body(body, &counted);
      accepted = value.has_value();
    }
    const long growth = status_kib("VmHWM") - before;

    const double ratio = static_cast<double>(counted) / static_cast<double>(size);
    const double margin = static_cast<double>(budget) / static_cast<double>(counted);
    std::printf("document file=%s bytes=%zu counted_per_byte=%.2f margin=%.2f peak_rss_growth_per_byte=%.2f %s\n",
                path.c_str(), size, ratio, margin, growth * 1024.0 / static_cast<double>(size),
                accepted ? "accepted" : "refused");
    if (ratio > worst_ratio) worst_ratio = ratio, worst_file = path;
    if (margin < least_margin) least_margin = margin, least_file = path;
  }
  std::printf("documents=%d largest_counted_per_byte=%.2f (%s) least_margin=%.2f (%s)\n", argc - 1, worst_ratio,
              worst_file.c_str(), least_margin, least_file.c_str());
  return 0;
}
