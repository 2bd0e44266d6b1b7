// The website rule and the URL parser beneath it.
#include "logos/url.h"

#include <gtest/gtest.h>

namespace kemrit::logos {
namespace {

TEST(WebsiteUrl, Allowed) {
  struct Row {
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"https://example.com/", true},
      {"HTTPS://Example.COM/x", true},
      {"https://sub.example.co.uk:8443/a?b#c", true},
      {"https://bücher.example/", true},
      {"https://198.18.0.1.nip.example/", true},
      {"http://example.com/", false},
      {"ftp://example.com/", false},
      {"data:image/png;base64,AAAA", false},
      {"https://localhost/", false},
      {"https://intranet/", false},
      {"https://printer.local/", false},
      {"https://PRINTER.LOCAL/", false},
      {"https://127.0.0.1/", false},
      {"https://127.1/", false},
      {"https://0x7f.0.0.1/", false},
      {"https://2130706433/", false},
      {"https://[::1]/", false},
      {"https://[::ffff:8.8.8.8]/", false},
      {"https://8.8.8.8/", false},
      {"file:///etc/passwd", false},
      // Closing dots name the same host.
      {"https://example.com./", true},
      {"https://127.0.0.1.:8443/", false},
      {"https://127.1./", false},
      {"https://localhost.:8443/", false},
      {"https://localhost../", false},
      {"https://x.local.:8443/", false},
      {"https://X.LOCAL./", false},
      {"https://./", false},
  };
  for (const Row& row : rows) {
    auto url = parse_url(row.url);
    if (!url) {
      EXPECT_FALSE(row.allowed) << row.url << ": " << url.error();
      continue;
    }
    EXPECT_EQ(website_url_allowed(*url), row.allowed) << row.url << " host " << url->host;
  }
}

TEST(WebsiteUrl, ParseAndResolve) {
  EXPECT_EQ(parse_url("").error(), "Bad scheme");
  EXPECT_EQ(parse_url("example.com").error(), "Bad scheme");
  const Url base = parse_url("https://Site.Example/docs/index.html").value();
  struct Row {
    const char* reference;
    const char* resolved;  // "!" + error when it cannot be resolved
  };
  const Row rows[] = {
      {"/favicon.png", "https://Site.Example/favicon.png"},
      {"favicon.ico", "https://Site.Example/docs/favicon.ico"},
      {"../img/i.png?a=1&b=2", "https://Site.Example/img/i.png?a=1&b=2"},
      {"//cdn.example.net/i.png", "https://cdn.example.net/i.png"},
      {"  /padded.png\n", "https://Site.Example/padded.png"},
      {"/a\tb.png", "https://Site.Example/ab.png"},
      {"http://other.example/i.png", "http://other.example/i.png"},
      {"data:image/png;base64,AAAA", "!Unsupported number of slashes following scheme"},
  };
  for (const Row& row : rows) {
    auto resolved = resolve_url(base, row.reference);
    EXPECT_EQ(resolved ? resolved->text : "!" + resolved.error(), row.resolved) << row.reference;
  }
}

TEST(WebsiteUrl, HasScheme) {
  for (const char* text : {"data:x", "https://a", "javascript:void(0)", "a+b-c.d:"})
    EXPECT_TRUE(has_scheme(text)) << text;
  for (const char* text : {"", "/a:b", "1http:", "icon.png", "./a:b", "?x:y"}) EXPECT_FALSE(has_scheme(text)) << text;
}

}  // namespace
}  // namespace kemrit::logos
