/*
 * Tests the context that generate_context builds from a table of embedded UI assets. It covers the
 * asset provider's exact-path lookups, the Brotli expansion of the stored streams and the per-page
 * script hashes for the content security policy. It also covers the fixed settings and main
 * window, the command allow list and the semantic version parser. Tests that need no assets pass
 * an empty UiAssetTable. The asset tests compare each embedded file with the page build's output
 * folder on disk, so that folder must exist when they run.
 */
#include "context/context.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kemrit::context {
namespace {

// The expected bytes are read from this folder on disk, not from the table under test, so a stale
// or wrong embedding shows up as a mismatch.
const std::string kDist = std::string(KEMRIT_BINARY_DIR) + "/ui-dist";

TEST(UiAssets, LookUpIsByExactAbsolutePath) {
  auto context = generate_context(embedded_ui_assets());
  ASSERT_TRUE(context) << context.error();
  const AssetProvider& assets = context->assets;
  auto index = assets.get("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(*index, testing::read_bytes(kDist + "/index.html"));
  // Each miss differs from the stored key only by case, a missing or doubled leading slash, a
  // trailing slash, a shortened extension, or emptiness, so get must do no normalising of its
  // argument.
  for (const char* miss : {"/Index.html", "index.html", "/index.html/", "//index.html", "/index.htm", ""}) {
    EXPECT_FALSE(assets.get(miss)) << miss;
  }
}

TEST(UiAssets, EveryBuiltFileIsEmbeddedAndExpandsToItsBytes) {
  auto context = generate_context(embedded_ui_assets());
  ASSERT_TRUE(context);
  std::size_t on_disk = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(kDist)) {
    if (!file.is_regular_file()) continue;
    ++on_disk;
    // The key is the path relative to the folder, in forward-slash form with a leading slash, so a
    // file at assets/x.js has the key /assets/x.js on every platform.
    std::string key = "/" + std::filesystem::relative(file.path(), kDist).generic_string();
    auto bytes = context->assets.get(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(*bytes, testing::read_bytes(file.path().string())) << key;
  }
  // Counting the regular files on disk and comparing that count with iterate's size shows the
  // table holds nothing beyond the built files.
  EXPECT_EQ(context->assets.iterate().size(), on_disk);
}

TEST(UiAssets, DamagedOrTruncatedStreamsYieldNothing) {
  auto table = embedded_ui_assets();
  // The table keeps the compressed stream for each path. The whole stream must expand, but half of
  // it, an empty input and the stream followed by extra bytes must all fail.
  std::string_view stored = table.files.at("/index.html");
  ASSERT_TRUE(brotli_expand(stored));
  EXPECT_FALSE(brotli_expand(stored.substr(0, stored.size() / 2)));
  EXPECT_FALSE(brotli_expand(""));
  EXPECT_FALSE(brotli_expand(std::string(stored) + "trailing bytes"));
  std::string flipped(stored);
  // XOR with a constant changes some bits of the middle byte and leaves the length unchanged.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  auto damaged = brotli_expand(flipped);
  // A flip may still decode, never to the same bytes.
  if (damaged) {
    EXPECT_NE(*damaged, *brotli_expand(stored));
  }
}

// csp_hashes puts the table-wide script hashes first, then the page's own. A page listed with an
// empty list, or not listed at all, gets only the shared two.
TEST(UiAssets, PageHashListsFollowTheTableHashes) {
  UiAssetTable table;
  table.script_hashes = {"'sha256-a'", "'sha256-b'"};
  table.page_hashes["/index.html"] = {};
  table.page_hashes["/other.html"] = {"'sha256-c'"};
  AssetProvider assets(std::move(table));
  EXPECT_EQ(assets.csp_hashes("/index.html"), (std::vector<std::string>{"'sha256-a'", "'sha256-b'"}));
  EXPECT_EQ(assets.csp_hashes("/other.html"), (std::vector<std::string>{"'sha256-a'", "'sha256-b'", "'sha256-c'"}));
  EXPECT_EQ(assets.csp_hashes("/unknown.html"), (std::vector<std::string>{"'sha256-a'", "'sha256-b'"}));
}

TEST(Context, FixedConfiguration) {
  // The asset table is empty here, so none of these settings comes from assets; each expectation
  // pins one fixed value.
  auto context = generate_context(UiAssetTable{});
  ASSERT_TRUE(context);
  const AppSettings& s = context->settings;
  EXPECT_EQ(s.product_name, "Kemrit");
  EXPECT_EQ(s.version_text, "0.2.4");
  EXPECT_EQ(s.version.major, 0u);
  EXPECT_EQ(s.version.minor, 2u);
  EXPECT_EQ(s.version.patch, 4u);
  EXPECT_EQ(s.identifier, "dev.vellox.desktop");
  EXPECT_EQ(s.package_name, "vellox");
  EXPECT_EQ(s.content_security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src 'self' ipc: "
            "http://ipc.localhost");
  ASSERT_EQ(s.windows.size(), 1u);
  const WindowSettings& w = s.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Kemrit");
  EXPECT_EQ(w.page, "index.html");
  // Width and height are compared as a pair, so a failure prints both.
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280, 820));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(900, 600));
  EXPECT_FALSE(w.always_on_top);
}

TEST(Context, VersionSharedWithThePageBuild) {
  std::string file = testing::read_bytes(std::string(KEMRIT_SOURCE_DIR) + "/VERSION");
  while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
  auto context = generate_context(UiAssetTable{});
  ASSERT_TRUE(context);
  EXPECT_EQ(context->settings.version_text, file);
}

// Each allowed command is granted only to the window labelled main; the same command for any other
// label is refused.
TEST(Context, AllowListHoldsOnlyThePagesFacilitiesForMain) {
  auto context = generate_context(UiAssetTable{});
  ASSERT_TRUE(context);
  const CommandAllowList& allow = context->allow_list;
  for (const char* command :
       {"plugin:dialog|open", "plugin:dialog|save", "plugin:fs|write_file", "plugin:fs|write_text_file",
        "plugin:clipboard-manager|write_text", "plugin:clipboard-manager|write_image", "plugin:image|new",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:window|start_dragging",
        "plugin:window|internal_toggle_maximize"}) {
    EXPECT_TRUE(allow.allows(command, "main")) << command;
    EXPECT_FALSE(allow.allows(command, "other")) << command;
  }
  // The refused list holds other commands of the same plugins, plugins the page does not use, a
  // case change (OPEN) and a name without the plugin: prefix, so matching must be exact.
  for (const char* command :
       {"plugin:fs|read_file", "plugin:fs|open", "plugin:tray|new", "plugin:webview|internal_toggle_devtools",
        "plugin:window|close", "plugin:shell|open", "plugin:dialog|OPEN", "get_global_shortcut"}) {
    EXPECT_FALSE(allow.allows(command, "main")) << command;
  }
}

TEST(SemVer, Parsing) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t major, minor, patch;
    const char* pre;
    const char* build;
  };
  // The rows require three numeric parts with no leading zeros and nothing around them. An
  // optional pre-release follows '-', and its dot-separated identifiers may not be empty. Build
  // metadata follows '+'. In 1.0.0-rc-1+build.5 the second hyphen stays inside the pre-release,
  // giving rc-1 and build.5.
  const Case cases[] = {
      {"0.2.4", true, 0, 2, 4, "", ""},
      {"1.20.300", true, 1, 20, 300, "", ""},
      {"1.0.0-beta.2", true, 1, 0, 0, "beta.2", ""},
      {"1.0.0-rc-1+build.5", true, 1, 0, 0, "rc-1", "build.5"},
      {"1.0.0+20260101", true, 1, 0, 0, "", "20260101"},
      {"1.0", false, 0, 0, 0, "", ""},
      {"1.0.0.0", false, 0, 0, 0, "", ""},
      {"01.0.0", false, 0, 0, 0, "", ""},
      {"1.0.0-", false, 0, 0, 0, "", ""},
      {"1.0.0-a..b", false, 0, 0, 0, "", ""},
      {"1.0.x", false, 0, 0, 0, "", ""},
      {"", false, 0, 0, 0, "", ""},
      {" 1.0.0", false, 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    auto v = parse_semver(c.text);
    ASSERT_EQ(v.has_value(), c.ok) << c.text;
    // Failing rows carry zero placeholders that are never compared.
    if (!c.ok) continue;
    EXPECT_EQ(v->major, c.major) << c.text;
    EXPECT_EQ(v->minor, c.minor) << c.text;
    EXPECT_EQ(v->patch, c.patch) << c.text;
    EXPECT_EQ(v->pre, c.pre) << c.text;
    EXPECT_EQ(v->build, c.build) << c.text;
  }
}

}  // namespace
}  // namespace kemrit::context
