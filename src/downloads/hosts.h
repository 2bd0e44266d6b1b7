#pragma once
// Where the network requests go: settings of this build. Every address is
// HTTPS; a base has no closing "/".
#include <array>
#include <string_view>

namespace kemrit::downloads {

// The npm package CDN mirrors, tried in this order: jsDelivr through its
// Fastly edge, its main address, through its Gcore edge, then unpkg (which
// serves packages at the host's root).
inline constexpr std::array<std::string_view, 4> kMirrorBases = {
    "https://fastly.jsdelivr.net/npm",
    "https://cdn.jsdelivr.net/npm",
    "https://gcore.jsdelivr.net/npm",
    "https://unpkg.com",
};

// Raw files of the Iconify icon-set repository: the last fallback.
inline constexpr std::string_view kRepositoryBase = "https://raw.githubusercontent.com";

// The public Iconify API (its collection list is kCatalogBase + "/collections").
inline constexpr std::string_view kCatalogBase = "https://api.iconify.design";

// The product's site and its mirror on a static-hosting service, with their
// closing "/": the update servers (asked at the root without its "/" plus
// "/version.json"), the only roots an update answer may point to, and the
// only pages open_external_url opens. Compared byte for byte.
inline constexpr std::string_view kSiteRoot = "https://kemrit.vellox-labs.com/";
inline constexpr std::string_view kSiteMirrorRoot = "https://kemrit-apps.pages.dev/";
static_assert(kSiteRoot.size() == 31 && kSiteMirrorRoot.size() == 30);
inline constexpr std::array<std::string_view, 2> kUpdateRoots = {kSiteRoot, kSiteMirrorRoot};

}  // namespace kemrit::downloads
