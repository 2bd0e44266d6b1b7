/*
 * Finds and caches the logo of an icon set's website. A cached file answers first. Otherwise the
 * website named in sources.json is checked, and its home page's icon links plus two favicon
 * addresses become candidates. These are fetched in turn until one body is a recognised image,
 * which is cached as a data URL. Every fetch goes through get_checked, which follows redirects
 * itself, checks each hop against website_url_allowed and the peer-address filter, and lets
 * Fetch's want_body decide from the response head whether the body is read.
 */
#include "logos/website_logo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "common/text.h"
#include "downloads/catalog.h"
#include "downloads/download.h"
#include "downloads/http.h"
#include "logos/address.h"
#include "logos/logo_cache.h"
#include "logos/logo_image.h"
#include "logos/page_links.h"
#include "logos/url.h"

namespace kemrit::logos {

namespace {

using downloads::HttpClient;
using downloads::HttpRequest;
using downloads::HttpResponse;
using nlohmann::json;

// Compares header names ignoring ASCII case only; bytes outside A–Z must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Returns the first matching header as a pointer into `response`, valid only while it lives, or
// null when the header is absent.
const std::string* header(const HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (same_name(key, name)) return &value;
  }
  return nullptr;
}

const std::string* redirect_location(const HttpResponse& response) {
  // Only a 3xx status that also has a Location header counts as a redirect; a 3xx without one is
  // returned as a final response.
  if (response.status < 300 || response.status > 399) return nullptr;
  return header(response, "location");
}

// The Content-Length, when it is the exact length of the body as read: not
// with a Content-Encoding, whose decoded body has a length of its own.
std::optional<std::uint64_t> exact_length(const HttpResponse& response) {
  if (header(response, "content-encoding")) return std::nullopt;
  const std::string* length = header(response, "content-length");
  // At most 19 digits keeps the value below 10^19, so it cannot overflow uint64. An empty header
  // or one of 20 digits gives no length. For example, "1024" gives 1024 and "12a" gives none.
  if (!length || length->empty() || length->size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : *length) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// cut_at_cap is true for the home page, which is scanned as far as it was read, and false for
// logos, where an unread body counts as too large.
struct Fetch {
  std::size_t max_body_bytes = 0;
  bool cut_at_cap = false;
  // Whether the final response's body is worth reading.
  std::function<bool(const HttpResponse&)> want_body;
};

// GETs `url`, following redirects here (each hop checked by the website rule
// and the connection filter). The chain shares the client's total timeout.
Result<HttpResponse> get_checked(HttpClient& client, Url url, const Fetch& fetch) {
  const bool allow_loopback = client.allow_loopback();
  HttpRequest request;
  request.max_body_bytes = fetch.max_body_bytes;
  request.cut_at_cap = fetch.cut_at_cap;
  // The client must not follow redirects on its own, or those hops would skip website_url_allowed;
  // the loop below follows them instead.
  request.follow_redirects = false;
  // One start time for the whole chain, so every hop counts against the same total timeout.
  request.started = std::chrono::steady_clock::now();
  request.allow_address = [allow_loopback](const sockaddr& address, socklen_t length) {
    return peer_address_allowed(address, length, allow_loopback);
  };
  // Redirect bodies are never read. The lambda holds `fetch` by reference, so `fetch` must outlive
  // the request.
  request.want_body = [&fetch](const HttpResponse& head) { return !redirect_location(head) && fetch.want_body(head); };
  for (int hop = 0;; ++hop) {
    // Checked on every hop, the first included, so a redirect to http, a dotless host or an IP
    // address ends the chain.
    if (!website_url_allowed(url)) return fail("Invalid website URL");
    request.url = url.text;
    auto response = client.get(request);
    if (!response) return fail("request failed");
    const std::string* location = redirect_location(*response);
    if (!location) return std::move(*response);
    // The first request plus ten redirects are allowed; when the eleventh request (hop 10) answers
    // with a Location, the chain fails.
    if (hop == kMaxRedirects) return fail("too many redirects");
    // Location is resolved against the current hop's URL, so relative redirects work.
    auto next = resolve_url(url, *location);
    if (!next) return fail(next.error());
    url = std::move(*next);
  }
}

// The home page's icon links, resolved against the website; none when the
// page cannot be had.
std::vector<std::string> page_candidates(HttpClient& client, const Url& website) {
  Fetch fetch{kMaxHomePageBytes, true,
              [](const HttpResponse& head) { return head.status >= 200 && head.status <= 299; }};
  auto page = get_checked(client, website, fetch);
  // A page that was not read, or whose final status is not 2xx, gives no candidates rather than an
  // error, so the favicon addresses are still tried.
  if (!page || !page->body_read || page->status < 200 || page->status > 299) return {};
  std::vector<std::string> candidates;
  for (std::string& value : icon_link_values(text::to_valid_utf8(page->body.text()))) {
    if (auto resolved = resolve_url(website, value)) {
      candidates.push_back(std::move(resolved->text));
    } else if (has_scheme(value)) {
      // An address of its own, though not one the parser reads ("data:..."):
      // it takes its place in the list and fails the website rule there.
      candidates.push_back(std::move(value));
    }
  }
  return candidates;
}

// The logo at one candidate address, or why not (never shown to the user).
Result<std::string> try_candidate(HttpClient& client, const std::string& candidate) {
  // A candidate the parser cannot read fails here, and the caller moves on to the next one.
  auto url = parse_url(candidate);
  if (!url) return fail(url.error());
  Fetch fetch{kMaxLogoBytes, false, [](const HttpResponse& head) {
                // Error statuses skip the body, and so does a declared exact length above
                // kMaxLogoBytes; without a usable length the body is read up to the cap.
                if (head.status >= 400 && head.status <= 599) return false;
                auto length = exact_length(head);
                return !length || *length <= kMaxLogoBytes;
              }};
  auto response = get_checked(client, *url, fetch);
  if (!response) return fail(response.error());
  if (response->status >= 400 && response->status <= 599) return fail("HTTP " + std::to_string(response->status));
  if (!response->body_read) return fail("Website icon too large");
  const std::string body = response->body.text();
  // The image type is judged from the bytes alone, not from any Content-Type header.
  auto mime = logo_mime_type(body);
  if (!mime) return fail("No usable website icon");
  return logo_data_url(*mime, body);
}

}  // namespace

std::optional<std::string> cached_website_logo(const std::string& db_path, std::string_view prefix) {
  // An invalid prefix gives no logo before any path is built from it.
  if (!downloads::is_valid_prefix(prefix)) return std::nullopt;
  return read_cached_logo(downloads::website_logo_folder(db_path), prefix);
}

Result<std::string> fetch_website_logo(const std::string& db_path, std::string_view prefix) {
  if (!downloads::is_valid_prefix(prefix)) return fail("Invalid library prefix");
  const std::filesystem::path folder = downloads::website_logo_folder(db_path);
  // A cache hit returns without reading sources.json or building a client.
  if (auto cached = read_cached_logo(folder, prefix)) return std::move(*cached);

  auto sources_text = files::read_regular_file(folder / downloads::kWebsiteSourcesFile, kMaxSourcesBytes);
  if (!sources_text) return fail(sources_text.error());
  json sources;
  try {
    sources = json::parse(*sources_text);
  } catch (const json::exception& error) {
    return fail(error.what());
  }
  const json* website_text = nullptr;
  // A document that is not an object, or an entry that is missing or not a string, both mean there
  // is no website.
  if (sources.is_object()) {
    if (auto found = sources.find(prefix); found != sources.end() && found->is_string()) website_text = &*found;
  }
  if (!website_text) return fail("No website for this collection");
  auto website = parse_url(website_text->get_ref<const std::string&>());
  if (!website) return fail(website.error());
  // The start address is held to the same rule as every hop, before a client is built.
  if (!website_url_allowed(*website)) return fail("Invalid website");

  auto client = downloads::build_http_client(downloads::logo_client_settings());
  if (!client) return fail(client.error());

  std::vector<std::string> candidates = page_candidates(*client, *website);
  for (std::string_view favicon : {"favicon.ico", "/favicon.ico"}) {
    auto address = resolve_url(*website, favicon);
    if (!address) return fail(address.error());
    candidates.push_back(std::move(address->text));
  }
  // Page links come first, so the favicons may be cut. With four icon links only the first favicon
  // address survives; with five or more, neither does.
  if (candidates.size() > kMaxCandidates) candidates.resize(kMaxCandidates);

  for (const std::string& candidate : candidates) {
    auto logo = try_candidate(*client, candidate);
    // Each candidate's failure reason is dropped; only the final message reaches the caller.
    if (!logo) continue;
    // A logo that cannot be written to the cache is reported as an error instead of being
    // returned.
    if (auto written = write_cached_logo(folder, prefix, *logo); !written) return fail(written.error());
    return logo;
  }
  return fail("Website icon unavailable");
}

}  // namespace kemrit::logos
