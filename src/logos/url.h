#pragma once
// URLs for the logo look-up, read by libcurl's URL parser: absolute URLs,
// references resolved against a base, and the rule that says which websites
// may be asked at all.
#include <string>
#include <string_view>

#include "common/result.h"

namespace kemrit::logos {

struct Url {
  std::string text;    // the parser's normal form
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 address in brackets; "" when none
};

// An absolute URL. Errors are the parser's texts ("Bad scheme", ...).
Result<Url> parse_url(std::string_view text);

// `reference` resolved against `base`, as a link on the base's page means it.
Result<Url> resolve_url(const Url& base, std::string_view reference);

// Whether `text` begins with a scheme and ":" (a letter, then letters,
// digits, "+", "-" or "."): such a text names an absolute address, even one
// the parser cannot read ("data:...").
bool has_scheme(std::string_view text);

// An IPv4 address in any of its written forms ("127.1", "0x7f.0.0.1") or an
// IPv6 address in brackets.
bool host_is_ip_address(std::string_view host);

// Only "https", a host with a "." that does not end in ".local" and is no IP
// address, each judged on the host without its closing dots.
bool website_url_allowed(const Url& url);

}  // namespace kemrit::logos
