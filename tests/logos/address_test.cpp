// The peers a logo request may connect to.
#include "logos/address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace kemrit::logos {
namespace {

bool allowed(const std::string& text, bool allow_loopback) {
  sockaddr_storage storage{};
  if (text.find(':') == std::string::npos) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    EXPECT_EQ(::inet_pton(AF_INET, text.c_str(), &v4.sin_addr), 1) << text;
    return peer_address_allowed(reinterpret_cast<const sockaddr&>(storage), sizeof(sockaddr_in), allow_loopback);
  }
  auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
  v6.sin6_family = AF_INET6;
  EXPECT_EQ(::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr), 1) << text;
  return peer_address_allowed(reinterpret_cast<const sockaddr&>(storage), sizeof(sockaddr_in6), allow_loopback);
}

TEST(PeerAddress, RefusedRangesAndNoWider) {
  struct Row {
    const char* address;
    bool allowed;
    bool with_loopback;  // when the test network admits loopback
  };
  const Row rows[] = {
      {"93.184.216.34", true, true},
      {"8.8.8.8", true, true},
      {"198.18.0.7", true, true},  // local proxy tools answer names from 198.18/15
      {"198.19.255.255", true, true},
      {"100.63.255.255", true, true},
      {"100.128.0.0", true, true},
      {"172.15.255.255", true, true},
      {"172.32.0.0", true, true},
      {"0.0.0.1", true, true},
      {"255.255.255.255", true, true},
      {"127.0.0.1", false, true},
      {"127.255.0.9", false, true},
      {"10.1.2.3", false, false},
      {"172.16.0.1", false, false},
      {"172.31.255.255", false, false},
      {"192.168.1.1", false, false},
      {"169.254.169.254", false, false},
      {"100.64.0.1", false, false},
      {"100.127.255.255", false, false},
      {"0.0.0.0", false, false},
      {"224.0.0.1", false, false},
      {"239.255.255.250", false, false},
      {"2606:4700::1111", true, true},
      {"::1", false, true},
      {"::", false, false},
      {"fe80::1", false, false},
      {"febf::1", false, false},
      {"fec0::1", true, true},
      {"fc00::1", false, false},
      {"fdff::1", false, false},
      {"ff02::1", false, false},
      {"::ffff:127.0.0.1", false, true},
      {"::ffff:10.0.0.1", false, false},
      {"::ffff:8.8.8.8", true, true},
      {"::ffff:169.254.169.254", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(allowed(row.address, false), row.allowed) << row.address;
    EXPECT_EQ(allowed(row.address, true), row.with_loopback) << row.address << " with loopback";
  }
}

}  // namespace
}  // namespace kemrit::logos
