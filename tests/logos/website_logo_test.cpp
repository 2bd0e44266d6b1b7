// fetch_website_logo against the local HTTPS harness. The websites are dotted
// test names (the website rule refuses IP addresses and "localhost") that
// "connectTo" sends to the harness on 127.0.0.1, which only "allowLoopback"
// lets through the connection filter.
#include "logos/website_logo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "downloads/http.h"
#include "logos/logo_image.h"
#include "support/env_var.h"
#include "support/https_harness.h"
#include "support/named_pipe.h"
#include "support/temp_dir.h"

namespace kemrit::logos {
namespace {

using nlohmann::json;
using testing::EnvVar;
using testing::HttpsHarness;
using testing::read_bytes;
using testing::TempDir;

constexpr const char* kSite = "https://site.kemrit.test/docs/";
constexpr const char* kUnavailable = "error: Website icon unavailable";

json route(std::string path, json fields = json::object()) {
  fields["path"] = std::move(path);
  return fields;
}

json page(std::string path, const std::string& html) { return route(std::move(path), {{"body", html}}); }

std::string link(const std::string& href) { return "<link rel=\"icon\" href=\"" + href + "\">"; }

class WebsiteLogo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder());
    write_sources({{"demo", kSite}});
    network();
  }

  std::string db() const { return dir_.file("icons.sqlite"); }
  std::filesystem::path folder() const { return dir_.path() / "website-logos"; }
  void write_sources(const json& sources) { write(folder() / "sources.json", sources.dump()); }
  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  // A file of `size` bytes that begins as `head` does, for a route's bodyFile.
  std::string body_file(const std::string& name, const std::string& head, std::size_t size) {
    std::string bytes = head;
    bytes.resize(size, 'x');
    write(dir_.file(name), bytes);
    return dir_.file(name);
  }
  std::string png_file(std::size_t size) { return body_file("png-" + std::to_string(size), "\x89PNG\r\n\x1a\n", size); }
  std::string data_url_of(const std::string& file) { return logo_data_url("image/png", read_bytes(file)); }

  // Every test network here maps all names to the harness.
  void network(json changes = json::object()) {
    json settings = {{"connectTo", {"::127.0.0.1:" + std::to_string(harness_.port())}}, {"allowLoopback", true}};
    settings.merge_patch(changes);
    env_.reset();
    env_.emplace("KEMRIT_TEST_NETWORK", harness_.network_file(settings));
  }

  std::string fetch(std::string_view prefix = "demo") {
    mark_ = harness_.log().size();
    auto logo = fetch_website_logo(db(), prefix);
    return logo ? *logo : "error: " + logo.error();
  }
  // What the last fetch asked the main listener for: "host path" ("site" and
  // "cdn" short for their test names).
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    auto log = harness_.log();
    for (std::size_t i = mark_; i < log.size(); ++i) {
      if (log[i].value("listener", "") != "main") continue;
      std::string host = log[i].value("host", "");
      if (host.ends_with(".kemrit.test")) host.resize(host.size() - 12);
      out.push_back(host + " " + log[i].at("path").get<std::string>());
    }
    return out;
  }

  HttpsHarness harness_;
  TempDir dir_;
  std::optional<EnvVar> env_;
  std::size_t mark_ = 0;
};

TEST_F(WebsiteLogo, CandidatesInOrderFirstFiveOnly) {
  struct Row {
    const char* label;
    json routes;
    std::vector<std::string> asked;
  };
  const std::string five = link("/1.png") + link("/2.png") + link("/3.png") + link("/4.png") + link("/5.png");
  const std::string four = link("/1.png") + link("/2.png") + link("/3.png") + link("/4.png");
  const std::vector<Row> rows = {
      {"five links: no favicon address",
       {page("/docs/", five)},
       {"site /docs/", "site /1.png", "site /2.png", "site /3.png", "site /4.png", "site /5.png"}},
      {"four links: favicon.ico beside the page, not at the root",
       {page("/docs/", four)},
       {"site /docs/", "site /1.png", "site /2.png", "site /3.png", "site /4.png", "site /docs/favicon.ico"}},
      {"a 404 home page: both favicon addresses",
       {route("/docs/", {{"status", 404}, {"body", five}})},
       {"site /docs/", "site /docs/favicon.ico", "site /favicon.ico"}},
      {"a data: link takes a place among the five and is never asked for",
       {page("/docs/", link("data:image/png;base64,iVBORw==") + link("/2.png") + link("/3.png") + link("/4.png"))},
       {"site /docs/", "site /2.png", "site /3.png", "site /4.png", "site /docs/favicon.ico"}},
      {"stylesheet passed over; href first, single-quoted rel; &amp;; another host",
       {page("/docs/", R"(<link rel="stylesheet" href="/s.css"><link href="/img/logo.png?a=1&amp;b=2" rel='icon'>)"
                       R"(<link rel="apple-touch-icon" href="https://cdn.kemrit.test/t.png">)")},
       {"site /docs/", "site /img/logo.png?a=1&b=2", "cdn /t.png", "site /docs/favicon.ico", "site /favicon.ico"}},
      {"refused candidates take their places too: http, an IP address, a name without a dot",
       {page("/docs/", link("http://site.kemrit.test/a.png") + link("https://127.0.0.1/b.png") +
                           link("https://intranet/c.png") + link("/d.png"))},
       {"site /docs/", "site /d.png", "site /docs/favicon.ico"}},
  };
  for (const Row& row : rows) {
    harness_.set_routes(row.routes);
    EXPECT_EQ(fetch(), kUnavailable) << row.label;
    EXPECT_EQ(asked(), row.asked) << row.label;
  }
}

TEST_F(WebsiteLogo, WhatIsAcceptedAndCached) {
  const std::string png500 = png_file(500'000);
  const std::string png_exact = png_file(kMaxLogoBytes);
  const std::string png600 = png_file(600'000);
  const std::string gif = body_file("gif", "GIF89a", 100);
  struct Row {
    const char* label;
    json logo_route;       // served at /logo.png, the one page candidate
    std::string expected;  // the data URL, or the error
  };
  const std::vector<Row> rows = {
      {"500 KB PNG", {{"bodyFile", png500}}, data_url_of(png500)},
      {"exactly 512 KiB", {{"bodyFile", png_exact}}, data_url_of(png_exact)},
      {"600 KB PNG", {{"bodyFile", png600}}, kUnavailable},
      {"600 KB PNG without a length", {{"bodyFile", png600}, {"mode", "chunked"}}, kUnavailable},
      {"gzip inflating past 512 KiB", {{"bodyFile", png600}, {"encoding", "gzip"}}, kUnavailable},
      {"gzip within the limit (its length is no exact length)",
       {{"bodyFile", png500}, {"encoding", "gzip"}},
       data_url_of(png500)},
      {"a GIF", {{"bodyFile", gif}}, kUnavailable},
      {"404 with a PNG body", {{"bodyFile", png500}, {"status", 404}}, kUnavailable},
      {"500 with a PNG body", {{"bodyFile", png500}, {"status", 500}}, kUnavailable},
      {"203 with a PNG body: accepted", {{"bodyFile", png500}, {"status", 203}}, data_url_of(png500)},
      {"an SVG",
       {{"body", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}},
       logo_data_url("image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
      {"an SVG with a script", {{"body", "<svg><SCRIPT>x</SCRIPT></svg>"}}, kUnavailable},
  };
  for (const Row& row : rows) {
    std::filesystem::remove(folder() / "demo.json");
    harness_.set_routes({page("/docs/", link("/logo.png")), route("/logo.png", row.logo_route)});
    EXPECT_EQ(fetch(), row.expected) << row.label;
    if (row.expected.starts_with("data:")) {
      EXPECT_EQ(read_bytes((folder() / "demo.json").string()), json(row.expected).dump()) << row.label;
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder() / "demo.json")) << row.label << ": failures are never cached";
    }
  }
}

TEST_F(WebsiteLogo, AnnouncedTooLargeIsDroppedUnread) {
  // The body never comes: reading it would wait for the total timeout, set
  // far beyond the wait below (whichever way, the next candidate follows).
  network({{"timeouts", {{"total", 90'000}}}});
  const std::string png = png_file(1000);
  harness_.set_routes({page("/docs/", link("/big.png") + link("/small.png")),
                       route("/big.png", {{"announce", 600'000}, {"bodyFile", png}, {"stallAfter", 0}}),
                       route("/small.png", {{"bodyFile", png}})});
  auto answer = std::async(std::launch::async, [this] { return fetch(); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(45)), std::future_status::ready);
  EXPECT_EQ(answer.get(), data_url_of(png));
}

TEST_F(WebsiteLogo, CacheFiles) {
  const std::string png = png_file(1000);
  harness_.set_routes({page("/docs/", link("/logo.png")), route("/logo.png", {{"bodyFile", png}})});
  std::filesystem::remove(folder() / "sources.json");

  // A string is returned unchanged, without sources.json and without a request.
  for (const char* cached : {R"("data:image/png;base64,AAAA")", R"("")", R"(  "not a data URL"  )"}) {
    write(folder() / "demo.json", cached);
    EXPECT_EQ(fetch(), json::parse(cached).get<std::string>()) << cached;
    EXPECT_TRUE(asked().empty()) << cached;
  }
  // Anything else is ignored, and replaced after a successful fetch.
  write_sources({{"demo", kSite}});
  for (const char* not_cached : {R"({"url":"x"})", R"("broken)", "\xEF\xBB\xBF\"bom\""}) {
    write(folder() / "demo.json", not_cached);
    EXPECT_EQ(fetch(), data_url_of(png)) << not_cached;
    EXPECT_EQ(read_bytes((folder() / "demo.json").string()), json(data_url_of(png)).dump()) << not_cached;
  }
  // A folder in the cache file's place: the fetch succeeds, the write fails.
  std::filesystem::remove(folder() / "demo.json");
  std::filesystem::create_directory(folder() / "demo.json");
  EXPECT_EQ(fetch(), "error: " + files::os_error_text(EISDIR));
  EXPECT_EQ(asked().size(), 2u);
}

TEST_F(WebsiteLogo, SourcesPrefixIsNeverCached) {
  const std::string png = png_file(1000);
  harness_.set_routes({page("/docs/", link("/logo.png")), route("/logo.png", {{"bodyFile", png}})});
  write_sources({{"sources", kSite}});
  const std::string before = read_bytes((folder() / "sources.json").string());
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(fetch("sources"), data_url_of(png));
    EXPECT_EQ(asked().size(), 2u) << "fetched again, round " << round;
    EXPECT_EQ(read_bytes((folder() / "sources.json").string()), before);
  }
}

TEST_F(WebsiteLogo, FailuresBeforeAnyRequest) {
  struct Row {
    const char* label;
    std::string prefix;
    std::optional<std::string> sources;  // none: no sources.json
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"prefix with a capital", "Demo", R"({"Demo":"https://site.kemrit.test/"})", "Invalid library prefix"},
      {"empty prefix", "", "{}", "Invalid library prefix"},
      {"prefix of 81 characters", std::string(81, 'a'), "{}", "Invalid library prefix"},
      {"prefix with a dot", "a.b", "{}", "Invalid library prefix"},
      {"catalog never opened", "demo", std::nullopt, files::os_error_text(ENOENT)},
      {"no entry", "demo", R"({"other":"https://site.kemrit.test/"})", "No website for this collection"},
      {"entry not a text", "demo", R"({"demo":null})", "No website for this collection"},
      {"list not an object", "demo", R"(["https://site.kemrit.test/"])", "No website for this collection"},
      {"empty homepage", "demo", R"({"demo":""})", "Bad scheme"},
      {"plain HTTP", "demo", R"({"demo":"http://site.kemrit.test/"})", "Invalid website"},
      {"no dot", "demo", R"({"demo":"https://intranet/"})", "Invalid website"},
      {".local", "demo", R"({"demo":"https://printer.local/"})", "Invalid website"},
      {"IP address, short form", "demo", R"({"demo":"https://127.1/"})", "Invalid website"},
      {"IPv6 address", "demo", R"({"demo":"https://[::1]/"})", "Invalid website"},
  };
  for (const Row& row : rows) {
    std::filesystem::remove(folder() / "sources.json");
    if (row.sources) write(folder() / "sources.json", *row.sources);
    EXPECT_EQ(fetch(row.prefix), "error: " + row.expected) << row.label;
    EXPECT_TRUE(asked().empty()) << row.label;
  }
  write(folder() / "sources.json", "{\"demo\":");
  EXPECT_TRUE(fetch().starts_with("error: [json.exception.parse_error.101]")) << fetch();
}

// sources.json is read only as a regular file of at most 4 MiB; anything else
// fails as a file that cannot be read, before any request (and a named pipe
// is never waited on).
TEST_F(WebsiteLogo, SourcesReadOnlyAsASmallRegularFile) {
  const auto sources = folder() / "sources.json";
  auto padded = [](std::size_t size) {
    std::string text = R"({"demo":""})";
    text.resize(size, ' ');
    return text;
  };
  enum class Kind { file, folder, pipe };
  struct Row {
    const char* label;
    Kind kind;
    std::string content;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"4 MiB: read", Kind::file, padded(kMaxSourcesBytes), "Bad scheme"},
      {"one byte more", Kind::file, padded(kMaxSourcesBytes + 1), files::os_error_text(EFBIG)},
      {"a folder", Kind::folder, "", files::os_error_text(EISDIR)},
      {"a named pipe", Kind::pipe, "", "not a regular file"},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(sources);
    if (row.kind == Kind::file) write(sources, row.content);
    if (row.kind == Kind::folder) std::filesystem::create_directory(sources);
    if (row.kind == Kind::pipe) testing::make_named_pipe(sources);
    EXPECT_EQ(testing::without_waiting_on(sources, [this] { return fetch(); }), "error: " + row.expected) << row.label;
    EXPECT_TRUE(asked().empty()) << row.label;
  }
}

TEST_F(WebsiteLogo, RedirectsFollowedHereAndChecked) {
  const std::string png = png_file(1000);
  const std::string ip_base = harness_.base();  // https://127.0.0.1:PORT
  auto redirect = [](const std::string& from, const std::string& to) {
    return route(from, {{"status", 302}, {"headers", {{"Location", to}}}});
  };
  json chain10 = json::array(), chain11 = json::array();
  for (int i = 0; i < 11; ++i) {
    chain11.push_back(redirect("/h" + std::to_string(i), "/h" + std::to_string(i + 1)));
    if (i < 10) chain10.push_back(redirect("/g" + std::to_string(i), "/g" + std::to_string(i + 1)));
  }
  chain10.push_back(route("/g10", {{"bodyFile", png}}));
  chain11.push_back(route("/h11", {{"bodyFile", png}}));

  struct Row {
    const char* label;
    std::string first;  // the page's one icon link
    json routes;
    bool found;
  };
  const std::vector<Row> rows = {
      {"relative Location", "/r", {redirect("/r", "/logo.png")}, true},
      {"to another test name", "/r", {redirect("/r", "https://cdn.kemrit.test/logo.png")}, true},
      {"to an IP address", "/r", {redirect("/r", ip_base + "/logo.png")}, false},
      {"to plain HTTP", "/r", {redirect("/r", "http://site.kemrit.test/logo.png")}, false},
      {"to a .local name", "/r", {redirect("/r", "https://cdn.local/logo.png")}, false},
      {"a loop", "/loop", {redirect("/loop", "/loop")}, false},
      {"10 hops", "/g0", chain10, true},
      {"11 hops", "/h0", chain11, false},
  };
  for (const Row& row : rows) {
    json routes = row.routes;
    routes.push_back(page("/docs/", link(row.first)));
    routes.push_back(route("/logo.png", {{"bodyFile", png}}));
    harness_.set_routes(routes);
    std::filesystem::remove(folder() / "demo.json");
    EXPECT_EQ(fetch(), row.found ? data_url_of(png) : kUnavailable) << row.label;
  }
  // The loop's requests: the first and 10 redirects followed, then dropped.
  harness_.set_routes({page("/docs/", link("/loop")), redirect("/loop", "/loop")});
  fetch();
  const auto requests = asked();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "site /loop"), 11);
}

TEST_F(WebsiteLogo, RedirectChainSharesOneTotalTimeout) {
  // Each hop alone is well within the total; the chain is not.
  network({{"timeouts", {{"total", 1500}}}});
  const std::string png = png_file(1000);
  json routes = {page("/docs/", link("/d0"))};
  for (int i = 0; i < 4; ++i) {
    routes.push_back(
        route("/d" + std::to_string(i),
              {{"status", 302}, {"delayMs", 600}, {"headers", {{"Location", "/d" + std::to_string(i + 1)}}}}));
  }
  routes.push_back(route("/d4", {{"bodyFile", png}, {"delayMs", 600}}));
  harness_.set_routes(routes);
  EXPECT_EQ(fetch(), kUnavailable);
}

TEST_F(WebsiteLogo, HomePageRedirectLinksResolveAgainstTheWebsite) {
  const std::string png = png_file(1000);
  harness_.set_routes({route("/docs/", {{"status", 301}, {"headers", {{"Location", "/moved/deep/"}}}}),
                       page("/moved/deep/", link("i.png")), route("/docs/i.png", {{"bodyFile", png}})});
  EXPECT_EQ(fetch(), data_url_of(png));
  EXPECT_EQ(asked(), (std::vector<std::string>{"site /docs/", "site /moved/deep/", "site /docs/i.png"}));
  for (const json& entry : harness_.log()) EXPECT_EQ(entry.value("userAgent", ""), "Mozilla/5.0 ZuvoZodozor");
}

TEST_F(WebsiteLogo, HomePageReadUpToTwoMebibytes) {
  const std::string png = png_file(1000);
  const std::string head = "<html><head>" + link("/early.png") + "</head><body>";
  // 50 MB that stall after 3 MiB: reading past the 2 MiB would wait for the
  // total timeout, and the page would then count as unreadable.
  const std::string big = body_file("big.html", head, 50'000'000);
  harness_.set_routes({route("/docs/", {{"bodyFile", big}, {"stallAfter", 3 * 1024 * 1024}}),
                       route("/early.png", {{"bodyFile", png}})});
  EXPECT_EQ(fetch(), data_url_of(png));

  // A link that starts past the first 2 MiB is not seen.
  std::filesystem::remove(folder() / "demo.json");
  std::string late = std::string(kMaxHomePageBytes - 10, ' ') + link("/late.png");
  write(dir_.file("late.html"), late);
  harness_.set_routes(
      {route("/docs/", {{"bodyFile", dir_.file("late.html")}}), route("/late.png", {{"bodyFile", png}})});
  EXPECT_EQ(fetch(), kUnavailable);
  EXPECT_EQ(asked(), (std::vector<std::string>{"site /docs/", "site /docs/favicon.ico", "site /favicon.ico"}));
}

TEST_F(WebsiteLogo, LoopbackPeersRefusedUnlessThroughAProxy) {
  const std::string png = png_file(1000);
  harness_.set_routes({page("/docs/", link("/logo.png")), route("/logo.png", {{"bodyFile", png}})});
  // A name that resolves (here: is sent) to 127.0.0.1: refused before anything is sent.
  network({{"allowLoopback", false}});
  EXPECT_EQ(fetch(), kUnavailable);
  EXPECT_TRUE(asked().empty());

  // Through the user's proxy (on 127.0.0.1 itself) the proxy connects.
  {
    EnvVar proxy("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(harness_.port("proxyPort")));
    EXPECT_EQ(fetch(), data_url_of(png));
    std::vector<std::string> targets;
    for (const json& entry : harness_.log()) {
      if (entry.value("listener", "") == "proxy") targets.push_back(entry.value("target", ""));
    }
    EXPECT_EQ(targets.size(), 2u);

    // A redirect hop to a host the proxy is not used for is connected
    // directly, and checked: the page and the redirect come through the
    // proxy, the hop to 127.0.0.1 is refused.
    std::filesystem::remove(folder() / "demo.json");
    harness_.set_routes(
        {page("/docs/", link("/r")),
         route("/r", {{"status", 302}, {"headers", {{"Location", "https://cdn.kemrit.test/logo.png"}}}}),
         route("/logo.png", {{"bodyFile", png}})});
    {
      EnvVar no_proxy("NO_PROXY", "cdn.kemrit.test");
      EXPECT_EQ(fetch(), kUnavailable);
      EXPECT_EQ(asked(),
                (std::vector<std::string>{"site /docs/", "site /r", "site /docs/favicon.ico", "site /favicon.ico"}));
    }
    // Every host direct: nothing is sent at all.
    EnvVar no_proxy("NO_PROXY", "kemrit.test");
    EXPECT_EQ(fetch(), kUnavailable);
    EXPECT_TRUE(asked().empty());
  }
}

// A host written with closing dots is the host without them: refused as
// that host is, before anything is asked of the proxy (which would connect
// to it on the user's behalf).
TEST_F(WebsiteLogo, ClosingDotsHideNoLocalHost) {
  EnvVar proxy("HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(harness_.port("proxyPort")));
  const std::string port = std::to_string(harness_.port());
  harness_.set_routes({page("/", link("/logo.png")), route("/logo.png", {{"bodyFile", png_file(1000)}})});
  for (const std::string host : {"127.0.0.1.", "localhost.", "x.local.", "localhost..", "[::1]"}) {
    write_sources({{"demo", "https://" + host + ":" + port + "/"}});
    EXPECT_EQ(fetch(), "error: Invalid website") << host;
  }
  for (const json& entry : harness_.log()) {
    EXPECT_NE(entry.value("listener", ""), "proxy") << entry.dump();
  }
}

TEST_F(WebsiteLogo, BrokenTestNetworkGivesTheClientsText) {
  EnvVar proxy("HTTPS_PROXY", "http://user:secret@127.0.0.1:9");
  env_.reset();
  env_.emplace("KEMRIT_TEST_NETWORK", dir_.file("absent.json"));
  const std::string error = fetch();
  auto client = downloads::build_http_client(downloads::logo_client_settings());
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(error, "error: " + client.error());
  EXPECT_NE(error.find("absent.json"), std::string::npos);
  EXPECT_EQ(error.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace kemrit::logos
