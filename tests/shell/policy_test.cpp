/*
 * Tests for the shell's policy helpers. They cover recognizing the app's own origin, MIME types by
 * extension, the Content-Security-Policy header and its script hashes, and the PickedPaths
 * registry that limits writes to paths the user picked. They also cover resolving picked paths
 * through symlinks, filling the start script, and split_parent. PickedPaths is driven with
 * explicit time points so expiry is tested without waiting: add_file or add_folder registers a
 * picked path with its resolved target, grant checks a requested path at a given time and returns
 * where to write, and written records a finished write.
 */
#include "shell/policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/temp_dir.h"

namespace kemrit::shell {
namespace {

// Only the lowercase scheme with a host of exactly localhost and a path starting with "/"
// qualifies. A missing slash, a longer host, a port, user info or an uppercase scheme is refused.
TEST(Policy, OwnOrigin) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"kemrit://localhost/index.html", true},
      {"kemrit://localhost/", true},
      {"kemrit://localhost", false},
      {"kemrit://localhost.evil/index.html", false},
      {"kemrit://localhost:8080/index.html", false},
      {"kemrit://localhost@evil/x", false},
      {"KEMRIT://localhost/index.html", false},
      {"http://localhost/index.html", false},
      {"file:///index.html", false},
      {"about:blank", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_own_origin(c.uri), c.own) << c.uri;
}

// The type comes from the extension of the last path segment, ignoring case. So LOGO.PNG is
// image/png, and "/dir.d/file", whose only dot is in a folder name, falls back to octet-stream.
TEST(Policy, MimeTypes) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-DVip_Y0f.js", "text/javascript"},
      {"/assets/index-ChamHmAV.css", "text/css"},
      {"/illustrations/catalog.json", "application/json"},
      {"/brands/eva.svg", "image/svg+xml"},
      {"/brands/mingcute.ico", "image/x-icon"},
      {"/brands/sites/bi.png", "image/png"},
      {"/brands/LOGO.PNG", "image/png"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(mime_type(c.path), c.type) << c.path;
}

// The hashes follow "script-src 'self'" in the given order after a "; " separator, and the
// directive is added even when there are no hashes.
TEST(Policy, HeaderAddsTheScriptHashes) {
  EXPECT_EQ(csp_header("default-src 'self'", {"'sha256-a'", "'sha256-b'"}),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'");
  EXPECT_EQ(csp_header("default-src 'self'", {}), "default-src 'self'; script-src 'self'");
  // SHA-256 of the empty text, as a policy source.
  EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

// A file entry matches only its exact picked path. A folder entry, with its trailing slash
// dropped, matches direct children only and yields the resolved folder (no trailing slash) plus
// the child name. Grants are keyed by the picked path, never by the resolved one.
TEST(Policy, WritesOnlyAtPickedPaths) {
  using Clock = PickedPaths::Clock;
  const Clock::time_point t0{};
  PickedPaths picked;
  // The user picked a link to a file, and a folder given with a slash.
  picked.add_file("/home/u/backup.sqlite", "/data/u/backups/backup.sqlite", t0);
  picked.add_folder("/home/u/export/", "/data/u/export/", t0);
  using K = PickedPaths::Target::Kind;
  struct Case {
    const char* path;
    // nullopt means grant must return nothing, which leaves folder and name unused.
    std::optional<K> kind;  // none: refused
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"/home/u/backup.sqlite", K::file, "/data/u/backups", "backup.sqlite"},
      {"/home/u/export/icon.svg", K::child_of_folder, "/data/u/export", "icon.svg"},
      {"/home/u/export//icon.svg", K::child_of_folder, "/data/u/export", "icon.svg"},
      {"/home/u/export/sub/icon.svg", std::nullopt, "", ""},
      {"/home/u/export/../secret", std::nullopt, "", ""},
      {"/home/u/export/..", std::nullopt, "", ""},
      {"/home/u/export/.", std::nullopt, "", ""},
      {"/home/u/export/", std::nullopt, "", ""},
      {"/home/u/export", std::nullopt, "", ""},
      {"/data/u/export/icon.svg", std::nullopt, "", ""},  // the resolved path is not what was picked
      {"/home/u/other.sqlite", std::nullopt, "", ""},
      {"/home/u/backup.sqlite2", std::nullopt, "", ""},
      {"home/u/export/icon.svg", std::nullopt, "", ""},
      {"", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    auto target = picked.grant(c.path, t0);
    // Presence is asserted first so that a missing target is never dereferenced below.
    ASSERT_EQ(target.has_value(), c.kind.has_value()) << c.path;
    if (!target) continue;
    EXPECT_EQ(target->kind, *c.kind) << c.path;
    EXPECT_EQ(target->folder, c.folder) << c.path;
    EXPECT_EQ(target->name, c.name) << c.path;
  }
  // A registry with nothing added grants nothing.
  EXPECT_FALSE(PickedPaths().grant("/home/u/backup.sqlite", t0));
}

TEST(Policy, GrantsServeTheirActionThenExpire) {
  using Clock = PickedPaths::Clock;
  const Clock::time_point t0{};
  const auto limit = PickedPaths::kIdleLimit;
  PickedPaths picked;
  picked.add_file("/u/a.svg", "/u/a.svg", t0);
  picked.add_folder("/u/out", "/u/out", t0);

  // A saved file: one write, then the grant is gone.
  ASSERT_TRUE(picked.grant("/u/a.svg", t0));
  // Recording a write to a file grant removes that grant, so the next grant at the same instant
  // fails.
  picked.written("/u/a.svg", t0);
  EXPECT_FALSE(picked.grant("/u/a.svg", t0));

  // A folder: every write of the export renews it, so a long export is not
  // cut off; once unused for the limit, it is gone.
  auto t = t0;
  for (int i = 0; i < 5; ++i) {
    // Each step is one second under the limit, so every grant lands inside the window renewed by
    // the previous write, even though the total time spans several limits.
    t += limit - std::chrono::seconds(1);
    ASSERT_TRUE(picked.grant("/u/out/" + std::to_string(i) + ".png", t)) << i;
    picked.written("/u/out/" + std::to_string(i) + ".png", t);
  }
  // The window is inclusive, so exactly the limit after the last write still grants. The grant
  // itself does not renew anything, which is why one second later is refused.
  EXPECT_TRUE(picked.grant("/u/out/late.png", t + limit));
  EXPECT_FALSE(picked.grant("/u/out/late.png", t + limit + std::chrono::seconds(1)));

  // A file never written expires too; picking it again grants it anew.
  picked.add_file("/u/b.svg", "/u/b.svg", t0);
  EXPECT_FALSE(picked.grant("/u/b.svg", t0 + limit + std::chrono::seconds(1)));
  // Adding the path again restarts its window from the new time.
  picked.add_file("/u/b.svg", "/u/b.svg", t0 + limit * 2);
  EXPECT_TRUE(picked.grant("/u/b.svg", t0 + limit * 2));
}

TEST(Policy, PickedPathsAreResolvedThroughLinks) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  // Made canonical so the root itself holds no symlinks and the expected strings match fully
  // resolved results.
  const fs::path root = fs::canonical(dir.path());
  fs::create_directories(root / "real" / "inner");
  fs::create_directory_symlink(root / "real", root / "linked");
  { std::ofstream(root / "real" / "there.svg") << "x"; }
  fs::create_symlink(root / "real" / "there.svg", root / "link-to-file.svg");
  // A relative target resolves against the link's own folder; this one points at a file that does
  // not exist yet.
  fs::create_symlink("real/not-yet.svg", root / "dangling.svg");
  fs::create_symlink("dangling.svg", root / "link-to-dangling.svg");
  // Two links pointing at each other, which can never resolve.
  fs::create_symlink("loop-b.svg", root / "loop-a.svg");
  fs::create_symlink("loop-a.svg", root / "loop-b.svg");

  const std::string r = root.string();
  // A file resolves through any chain of links to its final target, even one yet to be made, as
  // long as that target's folder exists. A missing folder or a link loop gives nullopt.
  const std::pair<std::string, std::optional<std::string>> files[] = {
      {r + "/real/new.svg", r + "/real/new.svg"},
      {r + "/linked/new.svg", r + "/real/new.svg"},      // a new file in a linked folder
      {r + "/link-to-file.svg", r + "/real/there.svg"},  // a link to a file
      {r + "/dangling.svg", r + "/real/not-yet.svg"},    // a link to a file yet to be made
      {r + "/link-to-dangling.svg", r + "/real/not-yet.svg"},
      {r + "/missing/new.svg", std::nullopt},
      {r + "/loop-a.svg", std::nullopt},
  };
  for (const auto& [picked, resolved] : files) EXPECT_EQ(resolve_picked_file(picked), resolved) << picked;
  // A folder resolves through links with its trailing slash dropped; a missing folder gives
  // nullopt.
  EXPECT_EQ(resolve_picked_folder(r + "/linked/"), r + "/real");
  EXPECT_EQ(resolve_picked_folder(r + "/linked/inner"), r + "/real/inner");
  EXPECT_EQ(resolve_picked_folder(r + "/missing"), std::nullopt);
}

// The key replaces its quoted placeholder as plain text. The facts placeholder becomes a JSON
// object with the sorted keys executable, siteRoot and systemFont, each value escaped as a JSON
// string.
TEST(Policy, StartScriptCarriesTheKeyAndTheFactsAsJson) {
  const std::string script = "const key = '@KEMRIT_INVOKE_KEY@'; const facts = @KEMRIT_PAGE_FACTS@;";
  struct Case {
    std::string executable;
    std::string font;
    const char* facts;
  };
  const Case cases[] = {
      {"/opt/kemrit/vellox", "Cantarell",
       R"({"executable":"/opt/kemrit/vellox","siteRoot":"https://site.test/","systemFont":"Cantarell"})"},
      // Quotes, backslashes and line breaks stay inside their strings.
      {"/tmp/a\"b\\c\nd", "A\"B",
       R"({"executable":"/tmp/a\"b\\c\nd","siteRoot":"https://site.test/","systemFont":"A\"B"})"},
      {"/home/用户/vellox", "",
       R"({"executable":"/home/用户/vellox","siteRoot":"https://site.test/","systemFont":""})"},
      // A byte that is not UTF-8 becomes U+FFFD instead of breaking the script.
      {"/tmp/\xff/vellox", "Noto Sans,\xff",
       R"({"executable":"/tmp/�/vellox","siteRoot":"https://site.test/","systemFont":"Noto Sans,�"})"},
  };
  for (const Case& c : cases) {
    // PageFacts takes the executable, the site root and the system font, in that order.
    EXPECT_EQ(start_script(script, "k123", PageFacts{c.executable, "https://site.test/", c.font}),
              std::string("const key = 'k123'; const facts = ") + c.facts + ";")
        << c.executable;
  }
}

// The split is at the last slash. A file directly under the root keeps "/" as its parent, and a
// name with no slash has an empty parent.
TEST(Policy, SplitParent) {
  EXPECT_EQ(split_parent("/a/b/c.svg"), (std::pair<std::string, std::string>{"/a/b", "c.svg"}));
  EXPECT_EQ(split_parent("/c.svg"), (std::pair<std::string, std::string>{"/", "c.svg"}));
  EXPECT_EQ(split_parent("c.svg"), (std::pair<std::string, std::string>{"", "c.svg"}));
}

}  // namespace
}  // namespace kemrit::shell
