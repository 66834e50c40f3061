// IP addresses and CIDR ranges, as the trusted proxies are written.
#include "internal/config/address_range.hpp"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <charconv>
#include <cstring>

namespace wardmere::config {

namespace {

// Parses IP addresses and CIDR ranges into one 16-byte form, with IPv4 placed behind the prefix
// below. Ranges of both families can then be compared by the same code, an IPv4 prefix simply
// counting 96 bits more. Formatting takes the mapping back.
constexpr unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

bool isMapped(const IP& address) { return std::memcmp(address.data(), mappedPrefix, 12) == 0; }

}  // namespace

std::optional<IP> parseIP(std::string_view text) {
  // The longest IPv6 text, six full groups and a dotted tail, has 45 characters.
  if (text.empty() || text.size() > 45) return std::nullopt;
  const std::string literal(text);
  IP address{};
  unsigned char v4[4];
  if (inet_pton(AF_INET, literal.c_str(), v4) == 1) {
    std::memcpy(address.data(), mappedPrefix, 12);
    std::memcpy(address.data() + 12, v4, 4);
    return address;
  }
  if (inet_pton(AF_INET6, literal.c_str(), address.data()) == 1) return address;
  return std::nullopt;
}

std::string formatIP(const IP& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (isMapped(address)) {
    inet_ntop(AF_INET, address.data() + 12, text, sizeof text);
  } else {
    inet_ntop(AF_INET6, address.data(), text, sizeof text);
  }
  return text;
}

bool AddressRange::contains(const IP& address) const {
  const int whole = prefixBits / 8;
  if (std::memcmp(address.data(), base.data(), static_cast<std::size_t>(whole)) != 0) return false;
  const int rest = prefixBits % 8;
  // Besides whole-byte prefixes this covers 128 bits, where `whole` is 16 and indexes no byte.
  if (rest == 0) return true;
  const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
  return (address[static_cast<std::size_t>(whole)] & mask) == (base[static_cast<std::size_t>(whole)] & mask);
}

std::optional<AddressRange> parseRange(std::string_view text) {
  const auto slash = text.find('/');
  const auto address = parseIP(text.substr(0, slash));
  if (!address) return std::nullopt;
  AddressRange range{*address, 128};
  if (slash == std::string_view::npos) return range;
  const std::string_view bits = text.substr(slash + 1);
  int prefix = -1;
  const auto [end, error] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
  if (bits.empty() || error != std::errc() || end != bits.data() + bits.size()) return std::nullopt;
  // The family follows the spelling: a mapped address written with colons takes its prefix out of
  // 128.
  const bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
  if (prefix < 0 || prefix > (v4 ? 32 : 128)) return std::nullopt;
  range.prefixBits = v4 ? prefix + 96 : prefix;
  // The base must have no bits set past the prefix.
  AddressRange exact = range;
  for (int bit = range.prefixBits; bit < 128; ++bit) {
    exact.base[static_cast<std::size_t>(bit / 8)] &= static_cast<unsigned char>(~(0x80 >> (bit % 8)));
  }
  if (exact.base != range.base) return std::nullopt;
  return range;
}

}  // namespace wardmere::config
