/*
 * Decides whether a resolved peer may be connected to for a logo request. peer_address_allowed
 * copies the address out by family and passes IPv4 in host byte order to ipv4_allowed;
 * ipv6_allowed sends IPv4-mapped forms back through the IPv4 test, so both spellings get one
 * answer.
 */
#include "logos/address.h"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace kemrit::logos {

namespace {

bool ipv4_allowed(std::uint32_t a, bool allow_loopback) {
  auto in = [a](std::uint32_t network, int bits) {
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (a & mask) == network;
  };
  if (in(0x7F000000, 8)) return allow_loopback;                              // loopback
  return !(in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) ||  // private
           in(0xA9FE0000, 16) ||                                             // link-local
           in(0x64400000, 10) ||                                             // shared
           a == 0 ||                                                         // unspecified
           in(0xE0000000, 4));                                               // multicast
}

bool ipv6_allowed(const std::uint8_t (&b)[16], bool allow_loopback) {
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  // The ::ffff:0:0/96 prefix; its last four bytes are rebuilt big-endian into the value
  // ipv4_allowed expects.
  if (std::memcmp(b, kMapped, 12) == 0) {
    return ipv4_allowed(std::uint32_t{b[12]} << 24 | std::uint32_t{b[13]} << 16 | std::uint32_t{b[14]} << 8 | b[15],
                        allow_loopback);
  }
  bool zero_head = true;
  for (int i = 0; i < 15; ++i) zero_head = zero_head && b[i] == 0;
  if (zero_head && b[15] == 1) return allow_loopback;       // ::1
  if (zero_head && b[15] == 0) return false;                // ::
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // fe80::/10
  if ((b[0] & 0xFE) == 0xFC) return false;                  // fc00::/7
  if (b[0] == 0xFF) return false;                           // ff00::/8
  return true;
}

}  // namespace

bool peer_address_allowed(const sockaddr& address, socklen_t length, bool allow_loopback) {
  // The length check keeps a shorter buffer from being read past; copying into a local avoids
  // reading through a differently typed sockaddr.
  if (address.sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    sockaddr_in v4;
    std::memcpy(&v4, &address, sizeof v4);
    return ipv4_allowed(ntohl(v4.sin_addr.s_addr), allow_loopback);
  }
  if (address.sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 v6;
    std::memcpy(&v6, &address, sizeof v6);
    std::uint8_t bytes[16];
    std::memcpy(bytes, v6.sin6_addr.s6_addr, 16);
    return ipv6_allowed(bytes, allow_loopback);
  }
  return false;  // no other kind of peer is reached over HTTPS
}

}  // namespace kemrit::logos
