/*
 * Performs blocking HTTPS GETs with one reusable libcurl easy handle per HttpClient, collecting
 * headers and body through C callbacks that share one Transfer per request. build_http_client
 * fixes the handle's options once: the defaults from hosts.h, any overrides from the
 * KEMRIT_TEST_NETWORK file, the proxy taken from the environment and the callbacks.
 * HttpClient::get then points the callbacks at a fresh local Transfer, runs curl_easy_perform,
 * detaches the Transfer again and turns the flags the callbacks left into an HttpResponse or an
 * HttpError. Bodies gather in Body's 1 MiB pieces, which the JSON parser drains.
 */
#include "downloads/http.h"

#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "common/json.h"
#include "downloads/curl_owned.h"
#include "downloads/hosts.h"

namespace kemrit::downloads {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// libcurl's limit on redirects followed in one transfer; past it the transfer fails and get
// reports a network error.
constexpr long kMaxRedirects = 10;
constexpr const char* kAcceptEncoding = "gzip, br";
// Comes from the build; update_client_settings puts it in the user agent and app_version answers
// it.
constexpr std::string_view kVersion = KEMRIT_VERSION;

// Owners that free the easy handle and the header list the way libcurl wants, so an early return
// from build_http_client leaks neither.
struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCleanup>;
using SlistPtr = std::unique_ptr<curl_slist, SlistCleanup>;

// What KEMRIT_TEST_NETWORK may change.
struct TestNetwork {
  // Each field stays empty or false unless the file names its key; an unset timeout keeps the
  // value from the client's settings.
  std::optional<std::string> ca;
  std::vector<std::string> connect_to;
  bool allow_loopback = false;
  std::optional<std::chrono::milliseconds> connect, read, total;
};

// Update roots keep their closing "/" in hosts.h; it is dropped here so that a request can append
// "/version.json" to the root.
Endpoints default_endpoints() {
  Endpoints endpoints;
  for (std::size_t i = 0; i < kMirrorBases.size(); ++i) endpoints.mirrors[i] = kMirrorBases[i];
  endpoints.repository = kRepositoryBase;
  endpoints.catalog = kCatalogBase;
  for (std::size_t i = 0; i < kUpdateRoots.size(); ++i) {
    std::string_view root = kUpdateRoots[i];
    root.remove_suffix(1);
    endpoints.update_servers[i] = root;
  }
  return endpoints;
}

// Accepts only an array of exactly N texts, for example four mirrors; a shorter or longer list
// fails whole rather than replacing some of the entries.
template <std::size_t N>
Result<void> read_texts(const json& value, std::string_view key, std::array<std::string, N>& out) {
  if (!value.is_array() || value.size() != N)
    return fail(std::string(key) + " must be a list of " + std::to_string(N) + " texts");
  for (std::size_t i = 0; i < N; ++i) {
    if (!value[i].is_string()) return fail(std::string(key) + " must hold texts");
    out[i] = value[i].get<std::string>();
  }
  return {};
}

Result<std::optional<std::chrono::milliseconds>> read_millis(const json& timeouts, std::string_view key) {
  auto found = timeouts.find(key);
  if (found == timeouts.end()) return std::nullopt;
  // A value that json_numbers::to_uint64 cannot read, such as text or a negative number, fails
  // instead of being dropped.
  const auto millis = json_numbers::to_uint64(*found);
  if (!millis) return fail("timeouts." + std::string(key) + " must be milliseconds");
  return std::chrono::milliseconds(*millis);
}

// Reads the test network file over the endpoints; none when the variable is
// not set.
Result<std::optional<TestNetwork>> read_test_network(Endpoints& endpoints) {
  const char* path = std::getenv("KEMRIT_TEST_NETWORK");
  if (!path) return std::nullopt;
  auto text = files::read_file(path);
  if (!text) return fail(std::string(path) + ": " + text.error());
  // Parsing without exceptions: a file that is not JSON comes back discarded and is reported along
  // with its path.
  json doc = json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail(std::string(path) + " is not a JSON object");

  TestNetwork network;
  auto text_of = [&](std::string_view key, std::string& out) -> Result<void> {
    auto found = doc.find(key);
    if (found == doc.end()) return {};
    if (!found->is_string()) return fail(std::string(key) + " must be a text");
    out = found->get<std::string>();
    return {};
  };
  std::string ca;
  // All three keys are read before any result is checked, and the first failure in this order is
  // reported; "repository" and "catalog" write straight into the endpoints.
  for (auto read :
       {text_of("ca", ca), text_of("repository", endpoints.repository), text_of("catalog", endpoints.catalog)}) {
    if (!read) return fail(read.error());
  }
  // The CA is recorded only when the key is present, so a missing "ca" keeps the system's
  // certificates.
  if (doc.contains("ca")) network.ca = ca;
  if (auto found = doc.find("mirrors"); found != doc.end()) {
    if (auto read = read_texts(*found, "mirrors", endpoints.mirrors); !read) return fail(read.error());
  }
  if (auto found = doc.find("updateServers"); found != doc.end()) {
    if (auto read = read_texts(*found, "updateServers", endpoints.update_servers); !read) return fail(read.error());
  }
  if (auto found = doc.find("connectTo"); found != doc.end()) {
    if (!found->is_array()) return fail("connectTo must be a list of texts");
    for (const json& entry : *found) {
      if (!entry.is_string()) return fail("connectTo must be a list of texts");
      network.connect_to.push_back(entry.get<std::string>());
    }
  }
  if (auto found = doc.find("allowLoopback"); found != doc.end()) {
    if (!found->is_boolean()) return fail("allowLoopback must be a boolean");
    network.allow_loopback = found->get<bool>();
  }
  if (auto found = doc.find("timeouts"); found != doc.end()) {
    if (!found->is_object()) return fail("timeouts must be an object");
    auto connect = read_millis(*found, "connect");
    auto read = read_millis(*found, "read");
    auto total = read_millis(*found, "total");
    // Looped through pointers because each Result holds an optional; any one bad timeout fails the
    // whole file.
    for (const auto* r : {&connect, &read, &total}) {
      if (!*r) return fail(r->error());
    }
    network.connect = *connect;
    network.read = *read;
    network.total = *total;
  }
  return network;
}

// The first variable of the list that is set and not empty.
std::string first_set(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // A variable that is set but empty is skipped, so an empty HTTPS_PROXY lets https_proxy or
    // ALL_PROXY apply.
    if (value && *value) return value;
  }
  return {};
}

// Only `text` is lowered, and only ASCII A to Z, so `prefix` has to be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view trim_line(std::string_view line) {
  // Strips the CR LF that libcurl leaves on each header line, along with spaces and tabs at either
  // end.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
  // A reference: the caller's request has to outlive the transfer, which get guarantees by keeping
  // both on its stack.
  const HttpRequest& request;
  std::optional<std::chrono::milliseconds> read_timeout;
  HttpResponse response;

  // The header block being received and what it says.
  long block_status = 0;
  bool block_has_location = false;
  bool final_headers = false;  // the final response's headers are complete

  // The read timer runs from the moment a request is sent, reset by every
  // byte that arrives.
  bool request_sent = false;
  // Starts at construction, but on_progress ignores it until request_sent is true.
  Clock::time_point last_activity = Clock::now();

  // Outcomes that the callbacks set when they end the transfer early; get checks them before
  // libcurl's own code, which for these is only a write or abort error.
  bool read_timed_out = false;
  bool too_large = false;
  bool status_refused = false;
  bool body_declined = false;
  bool cut = false;

  // The proxy's own address and port, which allow_address is not asked about.
  const std::vector<sockaddr_storage>* proxy_endpoints = nullptr;

  // What a callback threw, thrown again once libcurl has returned.
  std::exception_ptr thrown{};
};

// libcurl calls back from C: nothing may be thrown through it. What a
// callback throws (an allocation that failed, or the caller's own function)
// ends the transfer with `refused` and is kept for afterwards.
template <class R, class Callback>
R caught(Transfer* transfer, R refused, Callback callback) noexcept {
  try {
    return callback();
  } catch (...) {
    transfer->thrown = std::current_exception();
    return refused;
  }
}

// libcurl calls this once the connection is up and just before each request goes out, redirected
// requests included, which is what starts the read timer.
int on_request_ready(void* data, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(data);
  transfer->request_sent = true;
  transfer->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

std::size_t read_header(Transfer* transfer, char* data, std::size_t length) {
  transfer->last_activity = Clock::now();
  // Once the final headers are complete, anything more (trailers) is neither parsed nor stored,
  // but it still counts as activity for the read timer.
  if (transfer->final_headers) return length;  // trailers
  std::string_view line(data, length);

  // A status line opens a new header block: headers kept from an interim or redirect block are
  // dropped, so only the final block's headers remain.
  if (line.starts_with("HTTP/")) {
    transfer->block_status = 0;
    transfer->block_has_location = false;
    transfer->response.headers.clear();
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      // Reads up to three digits after the first space and stops at any other character: "HTTP/1.1
      // 404 Not Found" gives 404 and "HTTP/2 200" gives 200. A line with no space leaves the
      // status at 0.
      std::string_view code = line.substr(space + 1, 3);
      long status = 0;
      for (char c : code) {
        if (c < '0' || c > '9') break;
        status = status * 10 + (c - '0');
      }
      transfer->block_status = status;
    }
    return length;
  }

  // A blank line ends a block. A status below 200 (1xx, or 0 when no digits were read) counts as
  // interim, since the same request goes on waiting for its answer.
  if (trim_line(line).empty()) {
    const long status = transfer->block_status;
    const bool redirect = status >= 300 && status < 400 && transfer->block_has_location;
    if (status < 200 || (transfer->request.follow_redirects && redirect)) {
      // An interim answer, or a redirect libcurl follows: the next request's
      // read timer starts when it is sent.
      if (status >= 200) transfer->request_sent = false;
      return length;
    }
    transfer->final_headers = true;
    transfer->response.status = status;
    if (transfer->request.only_success && (status < 200 || status > 299)) {
      transfer->status_refused = true;
      // A header callback returning less than it was given makes libcurl abort the transfer, so a
      // refused status never downloads its body.
      return 0;  // ends the transfer before its body
    }
    // want_body sees the final status and headers; if it declines, get returns that response with
    // body_read false rather than an error.
    if (transfer->request.want_body && !transfer->request.want_body(transfer->response)) {
      transfer->body_declined = true;
      return 0;
    }
    return length;
  }

  // Only a Location header in this block turns a 3xx into a redirect that libcurl follows. A 3xx
  // without one is the final answer.
  if (starts_with_ignoring_case(line, "location:")) transfer->block_has_location = true;
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer->response.headers.emplace_back(std::string(trim_line(line.substr(0, colon))),
                                            std::string(trim_line(line.substr(colon + 1))));
  }
  return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  return caught(transfer, std::size_t{0}, [&] { return read_header(transfer, data, size * count); });
}

std::size_t read_body(Transfer* transfer, char* data, std::size_t length) {
  transfer->last_activity = Clock::now();
  Body& body = transfer->response.body;
  // Cannot underflow: the body never grows past max_body_bytes. Example: a cap of 100 with 90 held
  // and 20 arriving gives 20 > 10, so cut_at_cap keeps 10 more and stops; otherwise the transfer
  // fails as too large.
  if (length > transfer->request.max_body_bytes - body.size()) {
    if (transfer->request.cut_at_cap) {
      body.append(std::string_view(data, transfer->request.max_body_bytes - body.size()));
      transfer->cut = true;
    } else {
      transfer->too_large = true;
    }
    // Returning 0 makes libcurl abort the transfer; get reads the cut or too_large flag to tell
    // which case happened.
    return 0;
  }
  body.append(std::string_view(data, length));
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  return caught(transfer, std::size_t{0}, [&] { return read_body(transfer, data, size * count); });
}

// libcurl has no read timeout of its own (its low-speed limit averages over
// a window and let one byte every 2 s run for 6 s past a 2 s limit): this
// callback, which libcurl calls at least once a second, ends the transfer
// once nothing has arrived for the read timeout since the request was sent
// or since the last byte.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // This callback is installed only when a read timeout exists. Before the first request is sent,
  // only libcurl's connect timeout applies.
  if (!transfer->read_timeout || !transfer->request_sent) return 0;
  if (Clock::now() - transfer->last_activity >= *transfer->read_timeout) {
    transfer->read_timed_out = true;
    // A nonzero return aborts the transfer. get checks read_timed_out first, so the abort is
    // reported as a timeout.
    return 1;
  }
  return 0;
}

// Address and port: a connection elsewhere on the proxy's machine is no
// connection to the proxy.
bool same_endpoint(const sockaddr& a, const sockaddr_storage& b) {
  // Addresses of other families never match, and neither does the same address on another port.
  if (a.sa_family != b.ss_family) return false;
  if (a.sa_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && std::memcmp(&x.sin_addr, &y.sin_addr, sizeof(in_addr)) == 0;
  }
  if (a.sa_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(in6_addr)) == 0;
  }
  return false;
}

curl_socket_t open_socket(Transfer* transfer, curlsocktype purpose, curl_sockaddr* address) {
  // Only primary connections are filtered. A connection to the proxy's own endpoint is let
  // through, because allow_address judges the destination, not the proxy.
  if (purpose == CURLSOCKTYPE_IPCXN && transfer->request.allow_address) {
    bool to_proxy = false;
    if (transfer->proxy_endpoints) {
      for (const sockaddr_storage& proxy : *transfer->proxy_endpoints) {
        to_proxy = to_proxy || same_endpoint(address->addr, proxy);
      }
    }
    // A refused address fails that connection attempt in libcurl; in get it shows up as a network
    // error.
    if (!to_proxy && !transfer->request.allow_address(address->addr, address->addrlen)) return CURL_SOCKET_BAD;
  }
  // SOCK_CLOEXEC keeps the socket out of any process started with exec while it is open.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

curl_socket_t on_open_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* transfer = static_cast<Transfer*>(user);
  return caught(transfer, CURL_SOCKET_BAD, [&] { return open_socket(transfer, purpose, address); });
}

// The addresses and port the proxy's address stands for; none when it cannot
// be read or resolved. Without a port libcurl uses 443 for an HTTPS proxy
// and 1080 for any other.
std::vector<sockaddr_storage> resolve_proxy(const std::string& proxy) {
  std::vector<sockaddr_storage> endpoints;
  CurlUrl url(curl_url());
  // The proxy setting may lack a scheme ("host:3128"); libcurl guesses one, and a scheme libcurl
  // does not support is still accepted here.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, proxy.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) !=
                  CURLUE_OK) {
    return endpoints;
  }
  CurlText host, scheme, port;
  get_url_part(url.get(), CURLUPART_HOST, host);
  get_url_part(url.get(), CURLUPART_SCHEME, scheme);
  get_url_part(url.get(), CURLUPART_PORT, port);
  std::string name = host ? host.get() : "";
  const std::string service =
      port ? port.get() : (scheme && std::string_view(scheme.get()) == "https" ? "443" : "1080");
  // An IPv6 literal comes back in brackets, "[::1]" for example; getaddrinfo wants "::1".
  if (name.size() > 2 && name.front() == '[') name = name.substr(1, name.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name.empty() || ::getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0) return endpoints;
  for (addrinfo* each = found; each; each = each->ai_next) {
    sockaddr_storage endpoint{};
    // Copies at most sizeof(sockaddr_storage), whatever ai_addrlen claims.
    std::memcpy(&endpoint, each->ai_addr, std::min<std::size_t>(each->ai_addrlen, sizeof endpoint));
    endpoints.push_back(endpoint);
  }
  ::freeaddrinfo(found);
  return endpoints;
}

}  // namespace

void Body::append(std::string_view bytes) {
  // The first piece grows as a string does up to a full piece (small bodies
  // stay small); later ones are made at full size and filled.
  constexpr std::size_t kPiece = 1 << 20;
  // The size is counted up front; the loop below then splits the bytes across pieces. Example: 1.5
  // MiB into an empty body fills a first piece of 1 MiB that grows as it is written, then 0.5 MiB
  // into a second piece reserved at 1 MiB.
  size_ += bytes.size();
  while (!bytes.empty()) {
    if (pieces_.empty() || pieces_.back().size() == kPiece) {
      pieces_.emplace_back();
      if (pieces_.size() > 1) pieces_.back().reserve(kPiece);
    }
    std::string& last = pieces_.back();
    const std::size_t take = std::min(bytes.size(), kPiece - last.size());
    last.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
}

std::pair<Body::DrainIterator, Body::DrainIterator> Body::drain() {
  // From here on size() reads 0 while the pieces are walked through the returned iterators.
  size_ = 0;
  return {DrainIterator(&pieces_, 0), DrainIterator(&pieces_, pieces_.size())};
}

std::string Body::text() const {
  std::string out;
  out.reserve(size_);
  for (const std::string& piece : pieces_) out += piece;
  return out;
}

struct HttpClient::Impl {
  EasyPtr easy;
  SlistPtr connect_to;
  Endpoints endpoints;
  // Set only by the test network file; this file only stores it and answers it through
  // allow_loopback().
  bool allow_loopback = false;
  std::optional<std::chrono::milliseconds> read_timeout;
  std::optional<std::chrono::milliseconds> total_timeout;
  std::string proxy;
  // Resolved on the first request that filters addresses.
  std::optional<std::vector<sockaddr_storage>> proxy_endpoints;
};

HttpClientSettings download_client_settings() { return HttpClientSettings{"Kemrit/0.2.2", 12s, 30s, 180s}; }

HttpClientSettings update_client_settings() {
  return HttpClientSettings{"Kemrit/" + std::string(kVersion), 6s, std::nullopt, 10s};
}

HttpClientSettings logo_client_settings() {
  return HttpClientSettings{"Mozilla/5.0 ZuvoZodozor", std::nullopt, std::nullopt, 12s};
}

std::string_view app_version() { return kVersion; }

void init_http() {
  // curl_global_init must run once before any handle is made; call_once makes that hold for
  // callers on several threads.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

const Endpoints& HttpClient::endpoints() const { return impl_->endpoints; }
bool HttpClient::allow_loopback() const { return impl_->allow_loopback; }

Result<HttpClient> build_http_client(const HttpClientSettings& settings) {
  init_http();
  auto impl = std::make_unique<HttpClient::Impl>();
  impl->endpoints = default_endpoints();
  auto network = read_test_network(impl->endpoints);
  if (!network) return fail(network.error());

  // Timeouts from the test file override the build's settings one by one; the rest of the settings
  // stay as they were given.
  HttpClientSettings effective = settings;
  if (*network) {
    if ((*network)->connect) effective.connect_timeout = (*network)->connect;
    if ((*network)->read) effective.read_timeout = (*network)->read;
    if ((*network)->total) effective.total_timeout = (*network)->total;
    impl->allow_loopback = (*network)->allow_loopback;
  }
  for (char c : effective.user_agent) {
    // A CR, LF or other control character would break the User-Agent header line, so the client is
    // refused instead.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return fail("the user agent holds a control character");
  }
  impl->read_timeout = effective.read_timeout;
  impl->total_timeout = effective.total_timeout;

  impl->easy.reset(curl_easy_init());
  CURL* easy = impl->easy.get();
  if (!easy) return fail("curl_easy_init failed");

  bool ok = true;
  // ok stays false after the first refused option. Later options are still set, but the client as
  // a whole fails.
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_USERAGENT, effective.user_agent.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  // All access is HTTPS, redirects included: a plain-HTTP hop would let
  // anyone on the path hand over another icon set.
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects));
  set(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, kAcceptEncoding));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  if (*network && (*network)->ca) {
    set(curl_easy_setopt(easy, CURLOPT_CAINFO, (*network)->ca->c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, (*network)->ca->c_str()));
    set(curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr));
  }
  if (*network && !(*network)->connect_to.empty()) {
    for (const std::string& entry : (*network)->connect_to) {
      curl_slist* grown = curl_slist_append(impl->connect_to.get(), entry.c_str());
      if (!grown) return fail("curl_slist_append failed");
      (void)impl->connect_to.release();
      impl->connect_to.reset(grown);
    }
    set(curl_easy_setopt(easy, CURLOPT_CONNECT_TO, impl->connect_to.get()));
  }
  // Set explicitly: libcurl alone would read the lower-case names first and
  // honour HTTP_PROXY's kin for other schemes. An empty text means none.
  const std::string proxy = first_set({"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"});
  const std::string no_proxy = first_set({"NO_PROXY", "no_proxy"});
  set(curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_NOPROXY, no_proxy.c_str()));
  // Kept so that get knows a proxy is in use and can resolve its address when a request filters
  // addresses.
  impl->proxy = proxy;
  // The proxy's own answer to CONNECT is not the response.
  set(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  if (effective.connect_timeout) {
    set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(effective.connect_timeout->count())));
  }
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body));
  set(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_request_ready));
  set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, on_open_socket));
  if (effective.read_timeout) {
    set(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress));
    set(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
  }
  if (!ok) return fail("the HTTP client refused a setting");
  return HttpClient(std::move(impl));
}

std::expected<HttpResponse, HttpError> HttpClient::get(const HttpRequest& request) {
  CURL* easy = impl_->easy.get();
  // A fresh Transfer per call: the handle keeps its options between requests, but no response
  // state is carried from one request to the next.
  Transfer transfer{request, impl_->read_timeout, {}};
  using Kind = HttpError::Kind;
  if (request.allow_address && !impl_->proxy.empty()) {
    if (!impl_->proxy_endpoints) impl_->proxy_endpoints = resolve_proxy(impl_->proxy);
    transfer.proxy_endpoints = &*impl_->proxy_endpoints;
  }
  // 0 leaves libcurl without an overall limit. Example: a total of 180 s for a request started 170
  // s ago leaves 10000 ms, and one started 180 s or more ago fails as a timeout before anything is
  // sent.
  long total_ms = 0;  // none
  if (impl_->total_timeout) {
    auto left = *impl_->total_timeout;
    if (request.started) left -= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *request.started);
    if (left <= 0ms) return std::unexpected(HttpError{Kind::timeout, false, 0});
    total_ms = static_cast<long>(left.count());
  }
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, total_ms));
  set(curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
  set(curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer));
  set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer));
  set(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer));
  if (!ok) return std::unexpected(HttpError{Kind::network, false, 0});

  const CURLcode code = curl_easy_perform(easy);
  // Nothing of this transfer may be reached through the handle afterwards.
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
  // Thrown only now that libcurl has returned, so the exception never crosses libcurl's C frames.
  if (transfer.thrown) std::rethrow_exception(transfer.thrown);

  const bool after = transfer.final_headers;
  const long status = transfer.response.status;
  // The flags are checked in a fixed order: a declined body and a cut body are successes, then
  // come too large, refused status, timeout and finally libcurl's own code.
  if (transfer.body_declined) {
    transfer.response.body_read = false;
    return std::move(transfer.response);
  }
  if (transfer.cut) {
    transfer.response.cut = true;
    return std::move(transfer.response);
  }
  if (transfer.too_large) return std::unexpected(HttpError{Kind::too_large, after, status});
  if (transfer.status_refused) return std::unexpected(HttpError{Kind::status, after, status});
  if (transfer.read_timed_out || code == CURLE_OPERATION_TIMEDOUT) {
    return std::unexpected(HttpError{Kind::timeout, after, status});
  }
  if (code != CURLE_OK) return std::unexpected(HttpError{Kind::network, after, status});
  // libcurl can finish without reporting an error before the final headers are complete; that
  // counts as a network error.
  if (!after) return std::unexpected(HttpError{Kind::network, false, status});
  if (request.only_success && (status < 200 || status > 299)) {
    return std::unexpected(HttpError{Kind::status, true, status});
  }
  return std::move(transfer.response);
}

}  // namespace kemrit::downloads
