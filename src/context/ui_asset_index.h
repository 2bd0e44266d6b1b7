#pragma once
// The table of embedded web files, generated at build time by
// pack_ui_assets.mjs: each file's absolute path and its Brotli stream's place
// in the one embedded blob.
#include <cstddef>

namespace kemrit::context {

struct UiAssetEntry {
  const char* path;
  std::size_t offset;         // of the Brotli stream in the blob
  std::size_t stored_size;    // bytes of the Brotli stream
  std::size_t expanded_size;  // bytes of the file
};

extern const UiAssetEntry kUiAssetEntries[];
extern const std::size_t kUiAssetEntryCount;

}  // namespace kemrit::context
