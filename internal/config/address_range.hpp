// IP addresses and CIDR ranges, as the trusted proxies are written.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace wardmere::config {

// An IPv6 address, or an IPv4 one as ::ffff:a.b.c.d, so that both compare alike.
using IP = std::array<unsigned char, 16>;

// An IPv4 or IPv6 literal without brackets, port or zone.
std::optional<IP> parseIP(std::string_view text);
// Dotted for IPv4 (and mapped) addresses, the shortest IPv6 form otherwise.
std::string formatIP(const IP& address);

struct AddressRange {
  IP base{};
  int prefixBits = 128;  // of the 16-byte form

  bool contains(const IP& address) const;
};

// "203.0.113.7", "10.0.0.0/8", "::1" or "fd00::/8"; an address alone is a
// range of one. Bits set past the prefix are refused, as a sign of a typing slip.
std::optional<AddressRange> parseRange(std::string_view text);

}  // namespace wardmere::config
