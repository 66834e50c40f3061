#include "internal/http/client_address.hpp"

#include <optional>

#include "internal/config/address.hpp"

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

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The hops in the order they were added, each field's list after the one before.
std::vector<std::string_view> forwardedHops(const Headers& headers) {
  std::vector<std::string_view> hops;
  for (const std::string_view field : headers.values("X-Forwarded-For")) {
    for (const auto entry : split(field, ',')) hops.push_back(entry);
  }
  if (!hops.empty()) return hops;
  for (const std::string_view field : headers.values("Forwarded")) {
    for (const auto element : split(field, ',')) {
      std::string_view forValue;
      for (const auto pair : split(element, ';')) {
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos && equalFold(trimBlanks(pair.substr(0, equals)), "for")) {
          forValue = pair.substr(equals + 1);
        }
      }
      hops.push_back(forValue);  // an element without for= is a hop that cannot be named
    }
  }
  return hops;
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
