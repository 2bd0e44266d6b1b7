#pragma once
// The logo of an icon set's website, as an image data URL: from the set's
// cache file, else looked up on the website that sources.json names (its
// home page's icon links, then the usual favicon addresses) and cached.
// Blocks: run it as a blocking-pool job.
//
// Every request is one the public list or a page on the web steered, so each
// one (and each redirect hop, which this code follows itself, 10 at most)
// must pass website_url_allowed, and no connection is opened to a loopback,
// private, link-local, unique-local, shared, unspecified or multicast address
// (the address actually connected to; through a proxy, the proxy connects).
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kemrit::logos {

// The home page is read up to this many decoded bytes, and that is scanned.
inline constexpr std::size_t kMaxHomePageBytes = 2 * 1024 * 1024;
// sources.json is read only as a regular file of at most this many bytes: the
// catalog writes one short homepage per published set (some 20 KB for all of
// them), and a larger file is none of its.
inline constexpr std::size_t kMaxSourcesBytes = 4 * 1024 * 1024;
// At most this many candidates (icon links, then the favicon addresses) are tried.
inline constexpr std::size_t kMaxCandidates = 5;
inline constexpr int kMaxRedirects = 10;

// The cached logo of a valid prefix, when there is one: the first two steps
// of fetch_website_logo, one small file read and no request.
std::optional<std::string> cached_website_logo(const std::string& db_path, std::string_view prefix);

// Errors: "Invalid library prefix", the file system's text for sources.json
// (also "not a regular file" and "File too large (os error 27)"),
// the JSON reader's, "No website for this collection", the URL parser's,
// "Invalid website", the client's, the file system's text when the cache
// cannot be written, and "Website icon unavailable".
Result<std::string> fetch_website_logo(const std::string& db_path, std::string_view prefix);

}  // namespace kemrit::logos
