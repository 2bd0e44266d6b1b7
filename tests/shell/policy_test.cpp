#include "shell/policy.h"

#include <gtest/gtest.h>

namespace kemrit::shell {
namespace {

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

TEST(Policy, HeaderAddsTheScriptHashes) {
  EXPECT_EQ(csp_header("default-src 'self'", {"'sha256-a'", "'sha256-b'"}),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'");
  EXPECT_EQ(csp_header("default-src 'self'", {}), "default-src 'self'; script-src 'self'");
  // SHA-256 of the empty text, as a policy source.
  EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(Policy, WritesOnlyAtPickedPaths) {
  PickedPaths picked;
  picked.add_file("/home/u/backup.sqlite");
  picked.add_folder("/home/u/export/");
  using G = PickedPaths::Grant;
  struct Case {
    const char* path;
    G grant;
  };
  const Case cases[] = {
      {"/home/u/backup.sqlite", G::kFile},
      {"/home/u/export/icon.svg", G::kChildOfFolder},
      {"/home/u/export//icon.svg", G::kChildOfFolder},
      {"/home/u/export/sub/icon.svg", G::kNone},
      {"/home/u/export/../secret", G::kNone},
      {"/home/u/export/..", G::kNone},
      {"/home/u/export/.", G::kNone},
      {"/home/u/export/", G::kNone},
      {"/home/u/export", G::kNone},
      {"/home/u/other.sqlite", G::kNone},
      {"/home/u/backup.sqlite2", G::kNone},
      {"home/u/export/icon.svg", G::kNone},
      {"", G::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(picked.grant(c.path), c.grant) << c.path;
  EXPECT_EQ(PickedPaths().grant("/home/u/backup.sqlite"), G::kNone);
}

TEST(Policy, SplitParent) {
  EXPECT_EQ(split_parent("/a/b/c.svg"), (std::pair<std::string, std::string>{"/a/b", "c.svg"}));
  EXPECT_EQ(split_parent("/c.svg"), (std::pair<std::string, std::string>{"/", "c.svg"}));
  EXPECT_EQ(split_parent("c.svg"), (std::pair<std::string, std::string>{"", "c.svg"}));
}

}  // namespace
}  // namespace kemrit::shell
