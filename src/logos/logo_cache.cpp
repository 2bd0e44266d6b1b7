/*
 * Maps an icon set's prefix to its cache file, reads it back under a size cap and as one JSON
 * string, and writes a data URL in the same form.
 */
#include "logos/logo_cache.h"

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "downloads/catalog.h"

namespace kemrit::logos {

std::optional<std::string> logo_cache_name(std::string_view prefix) {
  std::string name = std::string(prefix) + ".json";
  if (name == downloads::kWebsiteSourcesFile) return std::nullopt;
  return name;
}

std::optional<std::string> read_cached_logo(const std::filesystem::path& folder, std::string_view prefix) {
  const auto name = logo_cache_name(prefix);
  if (!name) return std::nullopt;
  auto content = files::read_regular_file(folder / *name, kMaxCacheFileBytes);
  if (!content) return std::nullopt;
  // The parser would skip a leading byte-order mark: such a file is no cache.
  if (std::string_view(*content).starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // Without exceptions, malformed text yields a discarded value, which the string test below
  // rejects like any non-string.
  nlohmann::json value = nlohmann::json::parse(*content, nullptr, /*allow_exceptions=*/false);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

Result<void> write_cached_logo(const std::filesystem::path& folder, std::string_view prefix,
                               std::string_view data_url) {
  const auto name = logo_cache_name(prefix);
  if (!name) return {};
  // dump escapes the data URL into a JSON string literal, the form read_cached_logo parses back.
  return files::replace_file(folder, *name, nlohmann::json(std::string(data_url)).dump());
}

}  // namespace kemrit::logos
