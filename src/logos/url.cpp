#include "logos/url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include "downloads/curl_owned.h"

namespace kemrit::logos {

namespace {

using downloads::CurlText;
using downloads::CurlUrl;
using downloads::get_url_part;

// Every scheme is read, so that an address on another scheme is refused by
// the website rule rather than by the parser.
constexpr unsigned kParseFlags = CURLU_NON_SUPPORT_SCHEME;

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// As a browser reads an address written in a page: no C0 control or blank
// at either end, and no tab or line break anywhere.
std::string clean_reference(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

Result<Url> read_back(CURLU* handle) {
  CurlText url, scheme, host;
  if (CURLUcode rc = get_url_part(handle, CURLUPART_URL, url); rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  if (CURLUcode rc = get_url_part(handle, CURLUPART_SCHEME, scheme); rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  // No host is not an error here (file:///...): the website rule refuses it.
  get_url_part(handle, CURLUPART_HOST, host);
  return Url{url.get(), lower_ascii(scheme.get()), host ? lower_ascii(host.get()) : std::string()};
}

}  // namespace

Result<Url> parse_url(std::string_view text) {
  CurlUrl handle(curl_url());
  if (!handle) return fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  const std::string cleaned = clean_reference(text);
  if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, cleaned.c_str(), kParseFlags); rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  return read_back(handle.get());
}

Result<Url> resolve_url(const Url& base, std::string_view reference) {
  CurlUrl handle(curl_url());
  if (!handle) return fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, base.text.c_str(), kParseFlags); rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  const std::string cleaned = clean_reference(reference);
  if (CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, cleaned.c_str(), kParseFlags); rc != CURLUE_OK) {
    return fail(curl_url_strerror(rc));
  }
  return read_back(handle.get());
}

bool has_scheme(std::string_view text) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !letter(text[0])) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return true;
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool host_is_ip_address(std::string_view host) {
  if (host.starts_with('[')) {
    std::string inner(host.substr(1, host.find_first_of("%]") - 1));
    in6_addr address{};
    return ::inet_pton(AF_INET6, inner.c_str(), &address) == 1;
  }
  // inet_aton reads the short and the hexadecimal forms as well.
  const std::string text(host);
  in_addr address{};
  return ::inet_aton(text.c_str(), &address) != 0;
}

bool website_url_allowed(const Url& url) {
  // A name written with closing dots ("localhost.", "127.0.0.1.") reaches the
  // same host as without them: it is judged without them.
  std::string_view host = url.host;
  while (host.ends_with('.')) host.remove_suffix(1);
  return url.scheme == "https" && !host.empty() && host.find('.') != std::string_view::npos &&
         !host.ends_with(".local") && !host_is_ip_address(host);
}

}  // namespace kemrit::logos
