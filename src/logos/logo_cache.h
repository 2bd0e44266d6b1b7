#pragma once
// The cached logo of each icon set: "{prefix}.json" in the website-logo
// folder, holding the data URL as one JSON string. No expiry; failures are
// never cached.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kemrit::logos {

// The cache file's name, or none for a prefix that is never cached: the
// logo of "sources" would be written over sources.json.
std::optional<std::string> logo_cache_name(std::string_view prefix);

// The largest cache file written is a 512 KiB logo in Base64 with its MIME
// type, about 700 KB; a larger file is none of ours.
inline constexpr std::size_t kMaxCacheFileBytes = 1024 * 1024;

// The cached text when the file is a regular one of at most
// kMaxCacheFileBytes, can be read and holds exactly one JSON string (white
// space around it allowed; a byte-order mark is not white space). Anything
// else (a named pipe, which is never waited on, included) counts as no cache.
std::optional<std::string> read_cached_logo(const std::filesystem::path& folder, std::string_view prefix);

// Writes the data URL as the prefix's cache file (nothing for a prefix that
// is never cached); errors are the file system's texts.
Result<void> write_cached_logo(const std::filesystem::path& folder, std::string_view prefix, std::string_view data_url);

}  // namespace kemrit::logos
