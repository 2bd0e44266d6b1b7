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

namespace kemrit::downloads {

// The public homepages of these sets, recorded for their logos in place of
// the author address the collection list gives.
struct FixedHomepage {
  std::string_view prefix;
  std::string_view homepage;
};
inline constexpr std::array<FixedHomepage, 7> kFixedHomepages = {{
    {"academicons", "https://jpswalsh.github.io/academicons/"},
    {"akar-icons", "https://akaricons.com/"},
    {"ant-design", "https://ant.design/"},
    {"arcticons", "https://arcticons.com/"},
    {"basil", "https://craftwork.design/"},
    {"bi", "https://icons.getbootstrap.com/"},
    {"bitcoin-icons", "https://bitcoinicons.com/"},
}};
static_assert(kFixedHomepages[0].homepage.size() == 39 && kFixedHomepages[1].homepage.size() == 22 &&
              kFixedHomepages[2].homepage.size() == 19 && kFixedHomepages[3].homepage.size() == 22 &&
              kFixedHomepages[4].homepage.size() == 25 && kFixedHomepages[5].homepage.size() == 31 &&
              kFixedHomepages[6].homepage.size() == 25);

}  // namespace kemrit::downloads
