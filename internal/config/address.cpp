// Listen addresses and host:port splitting.
#include "internal/config/address.hpp"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstring>
#include "internal/common/ascii.hpp"

namespace wardmere::config {
namespace {

// Judges listen addresses and web origins by their text alone, without looking up a name. The
// loopback test builds on the host and port split and so refuses whatever the split refuses. The
// origin test scans its authority itself, since there the port may be missing. An empty port is
// accepted by both the split and the origin test.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Characters a host name may hold in a URL authority (letters, digits and the
// unreserved and sub-delimiter punctuation).
bool validHostName(std::string_view host) {
  // `strchr` also matches the terminating NUL, so a NUL byte would pass here; isHTTPOrigin has to
  // refuse control characters before it calls this.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~!$&'()*+,;=%", c) != nullptr;
  });
}

bool validIPv6(const std::string& text) {
  unsigned char bytes[16];
  return inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace

std::optional<HostPort> splitHostPort(std::string_view address) {
  // The last colon separates the port. An IPv6 address without brackets, such as "::1", then still
  // has a colon in its host and is refused below.
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;  // missing port
  std::string_view host = address.substr(0, colon);
  const std::string_view port = address.substr(colon + 1);
  if (!host.empty() && host.front() == '[') {
    // A lone "[" fails here as well, so the host has at least two characters when both brackets
    // are cut off.
    if (host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
    // The first closing bracket must stand right before the port's colon, which refuses
    // "[::1]]:80".
    if (address.find('[', 1) != std::string_view::npos || address.find(']') != colon - 1) return std::nullopt;
  } else if (host.find(':') != std::string_view::npos || host.find_first_of("[]") != std::string_view::npos ||
             port.find_first_of("[]") != std::string_view::npos) {
    return std::nullopt;  // too many colons, or a stray bracket
  }
  return HostPort{std::string(host), std::string(port)};
}

bool isLoopbackAddress(std::string_view address) {
  const auto parts = splitHostPort(address);
  // An empty host, as in ":8080", names no loopback address.
  if (!parts || parts->host.empty()) return false;
  unsigned char v4[4];
  if (inet_pton(AF_INET, parts->host.c_str(), v4) == 1) return v4[0] == 127;
  unsigned char v6[16];
  if (inet_pton(AF_INET6, parts->host.c_str(), v6) != 1) return false;
  static constexpr unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(v6, loopback, 16) == 0) return true;
  // A mapped IPv4 address has its first octet in byte 12.
  return std::memcmp(v6, mappedPrefix, 12) == 0 && v6[12] == 127;
}

bool isHTTPOrigin(std::string_view origin) {
  const auto schemeEnd = origin.find("://");
  if (schemeEnd == std::string_view::npos) return false;
  const std::string_view scheme = origin.substr(0, schemeEnd);
  if (!ascii::equalsIgnoringCase(scheme, "http") && !ascii::equalsIgnoringCase(scheme, "https")) return false;
  const std::string_view authority = origin.substr(schemeEnd + 3);
  // Any path, query or fragment, and any user information, disqualifies it.
  if (authority.find_first_of("/?#@") != std::string_view::npos) return false;
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // control characters.
  if (std::any_of(authority.begin(), authority.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; })) {
    return false;
  }
  std::string_view host = authority;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return false;
    if (!rest.empty()) port = rest.substr(1);
    if (!validIPv6(std::string(host.substr(1, close - 1)))) return false;
    return allDigits(port);
  }
  // With two colons, the first stays in the host, where validHostName refuses it.
  if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  return validHostName(host) && allDigits(port);
}

}  // namespace wardmere::config
