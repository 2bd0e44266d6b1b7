#pragma once
// Which peers a logo request may connect to. A website named in the public
// list, and every address its pages point to, could otherwise steer requests
// at the user's own machine or network.
#include <sys/socket.h>

namespace kemrit::logos {

// False for loopback (127.0.0.0/8, ::1), private (10/8, 172.16/12,
// 192.168/16), link-local (169.254/16, fe80::/10), unique-local (fc00::/7),
// shared (100.64/10), unspecified (0.0.0.0, ::) and multicast (224/4,
// ff00::/8) addresses, IPv4-mapped IPv6 forms judged as their IPv4 address;
// true for every other address. No wider set: local proxy tools answer names
// with 198.18/15 addresses, which must keep working. `allow_loopback` (test
// networks only) admits 127.0.0.0/8 and ::1.
bool peer_address_allowed(const sockaddr& address, socklen_t length, bool allow_loopback);

}  // namespace kemrit::logos
