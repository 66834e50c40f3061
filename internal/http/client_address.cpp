// The client's address behind trusted proxies.
#include "internal/http/client_address.hpp"

#include <optional>

#include "internal/config/address.hpp"
#include "internal/http/header_lists.hpp"

namespace wardmere::http {

namespace {

// "for" values of Forwarded may be quoted and carry brackets and a port
// ("[2001:db8::1]:4711"); X-Forwarded-For entries are bare addresses, though
// some proxies add a port to IPv4 ones.
std::optional<config::IP> entryAddress(std::string_view entry) {
  entry = trimBlanks(entry);
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
  if (auto bare = config::parseIP(entry)) return bare;
  if (auto parts = config::splitHostPort(entry)) return config::parseIP(parts->host);
  return std::nullopt;
}

}  // namespace

bool isTrusted(std::string_view ip, const std::vector<config::AddressRange>& trusted) {
  if (trusted.empty()) return false;
  const auto address = config::parseIP(ip);
  if (!address) return false;
  for (const auto& range : trusted) {
    if (range.contains(*address)) return true;
  }
  return false;
}

std::string clientAddress(std::string_view peerIP, const Headers& headers,
                          const std::vector<config::AddressRange>& trusted) {
  const auto peer = config::parseIP(peerIP);
  if (!peer || !isTrusted(peerIP, trusted)) return std::string(peerIP);
  config::IP client = *peer;
  const auto hops = forwardedHops(headers);
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    const auto address = entryAddress(*hop);
    if (!address) break;
    client = *address;
    bool hopTrusted = false;
    for (const auto& range : trusted) hopTrusted = hopTrusted || range.contains(client);
    if (!hopTrusted) break;
  }
  return config::formatIP(client);
}

}  // namespace wardmere::http
