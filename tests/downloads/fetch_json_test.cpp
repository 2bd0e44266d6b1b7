// fetch_json and the HTTP layer beneath it, against the local HTTPS harness:
// every way a request can fail and the text it must give, the size cap, the
// byte-order mark, the nesting limit, proxies and the test network file.
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "downloads/download.h"
#include "downloads/http.h"
#include "support/env_var.h"
#include "support/https_harness.h"

namespace {

using kemrit::downloads::build_download_client;
using kemrit::downloads::fetch_json;
using kemrit::testing::EnvVar;
using kemrit::testing::HttpsHarness;
using nlohmann::json;

constexpr std::size_t kCap = kemrit::downloads::kMaxJsonBodyBytes;
constexpr const char* kConnect = "无法连接下载源";
constexpr const char* kConnectTimeout = "下载连接超时";
constexpr const char* kReadTimeout = "下载读取超时，请重试";
constexpr const char* kBroken = "下载响应中断或无法解压，请重试";
constexpr const char* kInvalid = "下载源返回了无效或不完整的 JSON 数据";
constexpr const char* kTooLarge = "图标库下载文件超过80MB限制";

// One request: a URL (with {base}, {closed}, {wrongName}, {untrusted} and
// {tarpit} standing for the harness's addresses) and what fetch_json gives:
// an error text, or the parsed value.
struct Case {
  const char* label;
  std::string url;
  std::string error;  // empty: success
  json value = nullptr;
};

std::string expand(std::string text, const HttpsHarness& harness) {
  const std::pair<const char*, std::string> names[] = {
      {"{base}", harness.base()},
      {"{closed}", harness.base("closedPort")},
      {"{wrongName}", harness.base("wrongNamePort")},
      {"{untrusted}", harness.base("untrustedPort")},
      {"{tarpit}", harness.base("tarpitPort")},
  };
  for (const auto& [name, value] : names) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, std::string(name).size(), value);
  }
  return text;
}

std::string deep_array(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

json route(std::string path, json fields) {
  fields["path"] = std::move(path);
  return fields;
}

void run_cases(HttpsHarness& harness, const std::vector<Case>& cases, const json& network_changes) {
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file(network_changes));
  for (const Case& c : cases) {
    auto client = build_download_client();
    ASSERT_TRUE(client) << c.label;
    const std::string url = expand(c.url, harness);
    auto got = fetch_json(*client, url);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << c.label << " (" << url << "): " << got.error();
      if (!c.value.is_null()) {
        EXPECT_EQ(*got, c.value) << c.label;
      }
    } else {
      ASSERT_FALSE(got) << c.label << " (" << url << ") parsed";
      EXPECT_EQ(got.error(), c.error) << c.label << " (" << url << ")";
    }
  }
}

TEST(FetchJson, AnswersAndFailuresGiveTheirTexts) {
  const std::string bom = "\xEF\xBB\xBF";
  json routes = json::array({
      route("/ok", {{"json", {{"a", 1}}}}),
      route("/gzip", {{"json", {{"enc", "gzip"}}}, {"encoding", "gzip"}}),
      route("/br", {{"json", {{"enc", "br"}}}, {"encoding", "br"}}),
      route("/chunked", {{"json", {1, 2, 3}}, {"mode", "chunked"}, {"encoding", "gzip"}}),
      route("/bom", {{"body", bom + " {\"b\":true} \n"}}),
      route("/two-boms", {{"body", bom + bom + "{}"}}),
      route("/bom-and-a-half", {{"bodyBase64", "77u/77t7fQ=="}}),  // EF BB BF EF BB {}
      route("/half-a-bom", {{"bodyBase64", "73t9"}}),              // EF {}
      route("/404", {{"status", 404}, {"body", "{\"not\":\"read\"}"}}),
      // Announces a body that never comes: only the status may be read.
      route("/503", {{"status", 503}, {"announce", 100}, {"stallAfter", 0}}),
      route("/204", {{"status", 204}}),
      route("/trailing", {{"body", "{\"a\":1} x"}}),
      route("/empty", {{"body", ""}}),
      route("/short", {{"json", {{"text", std::string(200, 'x')}}}, {"cutAfter", 50}}),
      route("/chunked-cut", {{"json", {{"text", std::string(200, 'x')}}}, {"mode", "chunked"}, {"cutAfter", 50}}),
      route("/close-cut", {{"json", {{"text", std::string(200, 'x')}}}, {"mode", "close"}, {"cutAfter", 50}}),
      route("/close-whole", {{"json", {{"whole", true}}}, {"mode", "close"}}),
      route("/corrupt-gzip", {{"json", {{"text", std::string(500, 'x')}}}, {"encoding", "corrupt-gzip"}}),
      route("/corrupt-br", {{"json", {{"text", std::string(500, 'x')}}}, {"encoding", "corrupt-br"}}),
      route("/deep-512", {{"body", deep_array(512)}}),
      route("/deep-513", {{"body", deep_array(513)}}),
      // A million arrays inside an icon entry: refused, not a stack overflow.
      route("/deep-icon", {{"body", "{\"prefix\":\"x\",\"icons\":{\"a\":{\"body\":" + deep_array(1'000'000) + "}}}"}}),
      route("/not-utf8", {{"bodyBase64", "eyJhIjoiwCJ9"}}),  // {"a":"\xC0"}
      route("/loop", {{"status", 302}, {"headers", {{"Location", "/loop"}}}}),
      route("/to-closed", {{"status", 301}, {"headers", {{"Location", "{closed}/x"}}}}),
      route("/to-http", {{"status", 307}, {"headers", {{"Location", "http://127.0.0.1:1/ok"}}}}),
      route("/no-location", {{"status", 302}}),
  });
  // /hop/N redirects to /hop/N-1; /hop/0 is the document.
  for (int n = 1; n <= 11; ++n) {
    routes.push_back(
        route("/hop/" + std::to_string(n),
              {{"status", n % 2 ? 302 : 308}, {"headers", {{"Location", "/hop/" + std::to_string(n - 1)}}}}));
  }
  routes.push_back(route("/hop/0", {{"json", {{"hops", "done"}}}}));
  HttpsHarness harness(routes);
  // The placeholders inside routes are filled in now that the ports exist.
  harness.set_routes(json::parse(expand(routes.dump(), harness)));

  run_cases(harness,
            {
                {"identity", "{base}/ok", "", {{"a", 1}}},
                {"gzip", "{base}/gzip", "", {{"enc", "gzip"}}},
                {"brotli", "{base}/br", "", {{"enc", "br"}}},
                {"chunked gzip", "{base}/chunked", "", {1, 2, 3}},
                {"one byte-order mark and white space", "{base}/bom", "", {{"b", true}}},
                {"close-delimited, whole", "{base}/close-whole", "", {{"whole", true}}},
                {"512 levels", "{base}/deep-512", ""},
                {"10 redirects are followed", "{base}/hop/10", "", {{"hops", "done"}}},
                {"11 redirects are too many", "{base}/hop/11", kConnect},
                {"redirect loop", "{base}/loop", kConnect},
                {"redirect to a closed port", "{base}/to-closed", kConnect},
                {"redirect to plain HTTP", "{base}/to-http", kConnect},
                {"plain HTTP address", "http://127.0.0.1:" + std::to_string(harness.port()) + "/ok", kConnect},
                {"not a URL", "https://[::1", kConnect},
                {"closed port", "{closed}/ok", kConnect},
                {"unknown CA", "{untrusted}/ok", kConnect},
                {"certificate for another name", "{wrongName}/ok", kConnect},
                {"404", "{base}/404", "下载源返回 HTTP 404"},
                {"503 whose body never comes", "{base}/503", "下载源返回 HTTP 503"},
                {"redirect without Location", "{base}/no-location", "下载源返回 HTTP 302"},
                {"unknown path", "{base}/nothing-here", "下载源返回 HTTP 404"},
                {"body shorter than announced", "{base}/short", kBroken},
                {"chunked stream cut", "{base}/chunked-cut", kBroken},
                {"corrupt gzip", "{base}/corrupt-gzip", kBroken},
                {"corrupt brotli", "{base}/corrupt-br", kBroken},
                {"close-delimited body cut", "{base}/close-cut", kInvalid},
                {"204 without a body", "{base}/204", kInvalid},
                {"empty body", "{base}/empty", kInvalid},
                {"text after the value", "{base}/trailing", kInvalid},
                {"two byte-order marks", "{base}/two-boms", kInvalid},
                {"a mark and part of one", "{base}/bom-and-a-half", kInvalid},
                {"part of a mark", "{base}/half-a-bom", kInvalid},
                {"513 levels", "{base}/deep-513", kInvalid},
                {"a million levels", "{base}/deep-icon", kInvalid},
                {"not UTF-8", "{base}/not-utf8", kInvalid},
            },
            json::object());
}

// Timeouts through short test settings: every row waits for one of them.
TEST(FetchJson, TimeoutsBeforeAndAfterTheHeaders) {
  HttpsHarness harness(json::array({
      route("/silent", {{"noResponse", true}}),
      route("/stall", {{"json", {{"text", std::string(100, 'x')}}}, {"stallAfter", 10}}),
      // A byte every 400 ms never trips the 2 s read timeout; the 5 s total ends it.
      route("/trickle", {{"json", {{"text", std::string(100, 'x')}}}, {"trickle", {{"bytes", 1}, {"everyMs", 400}}}}),
      route("/slow-but-steady", {{"json", {{"steady", true}}}, {"trickle", {{"bytes", 4}, {"everyMs", 300}}}}),
  }));
  run_cases(harness,
            {
                {"TLS never completed", "{tarpit}/ok", kConnectTimeout},
                {"headers never sent", "{base}/silent", kConnectTimeout},
                {"stall in the body", "{base}/stall", kReadTimeout},
                {"trickle past the total", "{base}/trickle", kReadTimeout},
                {"pieces inside the read timeout", "{base}/slow-but-steady", "", {{"steady", true}}},
            },
            {{"timeouts", {{"connect", 2000}, {"read", 2000}, {"total", 5000}}}});
}

TEST(FetchJson, TheCapCountsDecodedBytes) {
  // Each body is one JSON string of exactly its size.
  auto text_of = [](std::size_t size, const char* encoding) {
    return json{{"fill", {{"size", size}, {"prefix", "\""}, {"suffix", "\""}}}, {"encoding", encoding}};
  };
  HttpsHarness harness(json::array({
      route("/at-cap", text_of(kCap, "identity")),
      route("/over-cap", text_of(kCap + 1, "identity")),
      route("/gzip-over-cap", text_of(kCap + 1, "gzip")),
  }));
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());
  auto client = build_download_client();
  ASSERT_TRUE(client);

  auto at_cap = fetch_json(*client, harness.base() + "/at-cap");
  ASSERT_TRUE(at_cap) << at_cap.error();
  ASSERT_TRUE(at_cap->is_string());
  EXPECT_EQ(at_cap->get_ref<const std::string&>().size(), kCap - 2);
  for (const char* path : {"/over-cap", "/gzip-over-cap"}) {
    auto got = fetch_json(*client, harness.base() + path);
    ASSERT_FALSE(got) << path;
    EXPECT_EQ(got.error(), kTooLarge) << path;
  }
}

// A small compressed answer that inflates into millions of tiny values is
// refused before its value takes many times its size; real icon sets, whose
// value takes about twice theirs, are not.
TEST(FetchJson, ValuesThatWouldTakeTooMuchMemoryAreRefused) {
  constexpr std::size_t kSize = 8 << 20;
  HttpsHarness harness;
  auto repeated = [&harness](const std::string& name, const std::string& open, const std::string& element,
                             const std::string& close) {
    std::string text = open;
    for (std::size_t i = 0; text.size() + element.size() + close.size() + 1 < kSize; ++i) {
      if (i) text += ',';
      text += element;
    }
    text += close;
    const std::string path = harness.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  std::string members = "{";
  for (int i = 0; members.size() < kSize - 32; ++i) members += (i ? ",\"" : "\"") + std::to_string(i) + "\":{}";
  std::ofstream(harness.file("members.json"), std::ios::binary) << members << "}";

  struct Row {
    const char* label;
    std::string file;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"empty objects", repeated("objects.json", "[", "{}", "]"), false},
      {"empty arrays", repeated("arrays.json", "[", "[]", "]"), false},
      {"zeros", repeated("zeros.json", "[", "0", "]"), false},
      {"empty texts", repeated("texts.json", "[", "\"\"", "]"), false},
      {"members holding empty objects", harness.file("members.json"), false},
      {"an icon set", std::string(KEMRIT_SOURCE_DIR) + "/data/icon-sets/ic.json", true},
  };
  json routes = json::array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    routes.push_back(route("/" + std::to_string(i), {{"bodyFile", rows[i].file}, {"encoding", "gzip"}}));
  }
  harness.set_routes(routes);
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());
  auto client = build_download_client();
  ASSERT_TRUE(client);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto got = fetch_json(*client, harness.base() + "/" + std::to_string(i));
    if (rows[i].accepted) {
      EXPECT_TRUE(got) << rows[i].label << ": " << got.error();
    } else {
      ASSERT_FALSE(got) << rows[i].label;
      EXPECT_EQ(got.error(), kInvalid) << rows[i].label;
    }
  }
}

// The plain GET the logo fetcher uses: any status with its headers and body,
// redirects left to the caller, a body cap of its own, an address filter.
TEST(HttpClient, PlainGetHandsBackStatusHeadersAndBody) {
  HttpsHarness harness(json::array({
      route("/moved", {{"status", 301}, {"headers", {{"Location", "/ok"}, {"X-Test", "yes"}}}, {"body", "moved"}}),
      route("/ok", {{"body", "0123456789"}, {"headers", {{"Content-Type", "image/svg+xml"}}}}),
  }));
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());
  auto client = kemrit::downloads::build_http_client(kemrit::downloads::logo_client_settings());
  ASSERT_TRUE(client);

  kemrit::downloads::HttpRequest request;
  request.url = harness.base() + "/moved";
  request.follow_redirects = false;
  request.max_body_bytes = 100;
  auto moved = client->get(request);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 301);
  EXPECT_EQ(moved->body.text(), "moved");
  EXPECT_NE(
      std::find(moved->headers.begin(), moved->headers.end(), std::pair<std::string, std::string>("Location", "/ok")),
      moved->headers.end());

  request.url = harness.base() + "/ok";
  request.max_body_bytes = 9;
  auto capped = client->get(request);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().kind, kemrit::downloads::HttpError::Kind::too_large);

  request.max_body_bytes = 10;
  int asked = 0;
  request.allow_address = [&asked](const sockaddr&, socklen_t) { return ++asked, false; };
  auto refused = client->get(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, kemrit::downloads::HttpError::Kind::network);
  EXPECT_FALSE(refused.error().after_headers);
  EXPECT_GT(asked, 0);

  request.allow_address = nullptr;
  auto ok = client->get(request);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body.text(), "0123456789");

  // What a callback throws (memory that ran out) never passes through
  // libcurl: the transfer ends and it is thrown again, and the client still
  // serves.
  request.want_body = [](const kemrit::downloads::HttpResponse&) -> bool { throw std::bad_alloc(); };
  EXPECT_THROW((void)client->get(request), std::bad_alloc);
  request.want_body = nullptr;
  request.allow_address = [](const sockaddr&, socklen_t) -> bool { throw std::bad_alloc(); };
  EXPECT_THROW((void)client->get(request), std::bad_alloc);
  request.allow_address = nullptr;
  ASSERT_TRUE(client->get(request));

  const auto log = harness.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().at("userAgent"), "Mozilla/5.0 ZuvoZodozor");
}

// Which proxy variable applies: upper case before lower case, an empty value
// as unset, HTTP_PROXY never, NO_PROXY before no_proxy.
TEST(HttpClient, ProxiesComeFromTheEnvironmentInOrder) {
  HttpsHarness harness(json::array({route("/ok", {{"json", {{"a", 1}}}})}));
  const std::string proxy = "http://127.0.0.1:" + std::to_string(harness.port("proxyPort"));
  const std::string closed = "http://user:secret@127.0.0.1:" + std::to_string(harness.port("closedPort"));
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());

  struct Row {
    const char* label;
    std::vector<std::pair<const char*, std::string>> env;
    bool through_proxy;
    const char* error = nullptr;
  };
  const std::vector<Row> rows = {
      {"none", {}, false},
      {"HTTPS_PROXY", {{"HTTPS_PROXY", proxy}}, true},
      {"https_proxy", {{"https_proxy", proxy}}, true},
      {"HTTPS_PROXY before https_proxy", {{"HTTPS_PROXY", proxy}, {"https_proxy", closed}}, true},
      {"empty HTTPS_PROXY is unset", {{"HTTPS_PROXY", ""}, {"https_proxy", proxy}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", proxy}}, true},
      {"all_proxy", {{"all_proxy", proxy}}, true},
      {"https_proxy before ALL_PROXY", {{"https_proxy", proxy}, {"ALL_PROXY", closed}}, true},
      {"HTTP_PROXY never", {{"HTTP_PROXY", closed}, {"http_proxy", closed}}, false},
      {"NO_PROXY", {{"HTTPS_PROXY", closed}, {"NO_PROXY", "127.0.0.1"}}, false},
      {"no_proxy", {{"HTTPS_PROXY", closed}, {"no_proxy", "127.0.0.1"}}, false},
      {"NO_PROXY before no_proxy",
       {{"HTTPS_PROXY", proxy}, {"NO_PROXY", "example.com"}, {"no_proxy", "127.0.0.1"}},
       true},
      {"empty NO_PROXY is unset", {{"HTTPS_PROXY", closed}, {"NO_PROXY", ""}, {"no_proxy", "*"}}, false},
      // The address, password included, never shows in the text.
      {"closed proxy", {{"HTTPS_PROXY", closed}}, false, kConnect},
  };
  const char* names[] = {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
                         "HTTP_PROXY",  "http_proxy",  "NO_PROXY",  "no_proxy"};
  for (const Row& row : rows) {
    std::vector<std::unique_ptr<EnvVar>> env;
    for (const char* name : names) {
      std::optional<std::string> value;
      for (const auto& [set_name, set_value] : row.env) {
        if (std::string_view(set_name) == name) value = set_value;
      }
      env.push_back(std::make_unique<EnvVar>(name, value));
    }
    const std::size_t before = harness.log().size();
    auto client = build_download_client();
    ASSERT_TRUE(client) << row.label;
    auto got = fetch_json(*client, harness.base() + "/ok");
    if (row.error) {
      ASSERT_FALSE(got) << row.label;
      EXPECT_EQ(got.error(), row.error) << row.label;
      continue;
    }
    ASSERT_TRUE(got) << row.label << ": " << got.error();
    const auto log = harness.log();
    int connects = 0;
    for (std::size_t i = before; i < log.size(); ++i) {
      if (log[i].value("listener", "") == "proxy") {
        ++connects;
        EXPECT_EQ(log[i].at("target"), "127.0.0.1:" + std::to_string(harness.port())) << row.label;
      }
    }
    EXPECT_EQ(connects, row.through_proxy ? 1 : 0) << row.label;
  }
}

TEST(HttpClient, RequestsCarryTheClientsHeaders) {
  HttpsHarness harness(json::array({route("/ok", {{"json", 1}})}));
  EnvVar network("KEMRIT_TEST_NETWORK", harness.network_file());
  auto client = build_download_client();
  ASSERT_TRUE(client);
  ASSERT_TRUE(fetch_json(*client, harness.base() + "/ok"));
  const auto log = harness.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].at("userAgent"), "Kemrit/0.2.2");
  EXPECT_EQ(log[0].at("acceptEncoding"), "gzip, br");
  EXPECT_EQ(log[0].at("method"), "GET");
}

// The test network file: a missing key keeps the build's setting; a file that
// cannot be read or has the wrong shape fails every client build.
TEST(HttpClient, TestNetworkFileIsReadStrictly) {
  HttpsHarness harness;
  auto write = [&harness](const std::string& name, const std::string& text) {
    const std::string path = harness.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  {
    EnvVar network("KEMRIT_TEST_NETWORK", write("partial.json", R"({"catalog":"https://127.0.0.1:1/api"})"));
    auto client = build_download_client();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->endpoints().catalog, "https://127.0.0.1:1/api");
    EXPECT_EQ(client->endpoints().mirrors[0], "https://fastly.jsdelivr.net/npm");
    EXPECT_EQ(client->endpoints().update_servers[1], "https://kemrit-apps.pages.dev");
    EXPECT_FALSE(client->allow_loopback());
  }
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"missing file", harness.file("no-such-file.json")},
      {"a folder", harness.file("harness")},
      {"not JSON", write("a.json", "{")},
      {"not an object", write("b.json", "[]")},
      {"three mirrors", write("c.json", R"({"mirrors":["a","b","c"]})")},
      {"number as CA", write("d.json", R"({"ca":1})")},
      {"negative timeout", write("e.json", R"({"timeouts":{"read":-1}})")},
      {"connectTo not a list", write("f.json", R"({"connectTo":"x"})")},
      {"allowLoopback not a boolean", write("g.json", R"({"allowLoopback":1})")},
  };
  for (const auto& [label, path] : broken) {
    EnvVar network("KEMRIT_TEST_NETWORK", path);
    auto client = build_download_client();
    ASSERT_FALSE(client) << label;
    EXPECT_EQ(client.error(), "无法初始化下载连接") << label;
  }
}

// connectTo sends a named host to the harness; its certificate must still
// match the name asked for.
TEST(HttpClient, ConnectToRoutesNamesToTheHarness) {
  HttpsHarness harness(json::array({route("/ok", {{"json", {{"via", "connectTo"}}}})}));
  const std::string port = std::to_string(harness.port());
  EnvVar network(
      "KEMRIT_TEST_NETWORK",
      harness.network_file({{"connectTo", {"localhost:443:127.0.0.1:" + port, "wrong.example:443:127.0.0.1:" + port}},
                            {"allowLoopback", true}}));
  auto client = build_download_client();
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->allow_loopback());
  auto got = fetch_json(*client, "https://localhost/ok");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, (json{{"via", "connectTo"}}));
  auto wrong = fetch_json(*client, "https://wrong.example/ok");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), kConnect);
}

}  // namespace
