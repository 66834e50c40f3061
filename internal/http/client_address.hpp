// The client's address: the peer's own, or the one a trusted proxy forwarded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/config/address_range.hpp"
#include "internal/http/message.hpp"

namespace wardmere::http {

// True when the peer's IP (no port) lies in one of the ranges.
bool isTrusted(std::string_view ip, const std::vector<config::AddressRange>& trusted);

// `peerIP` unless the peer is trusted; then, walking X-Forwarded-For from its
// last entry (or, without that header, the for= of Forwarded), the first
// address that is not itself trusted, or the first entry when every one is.
// An entry that is no IP address ends the walk at the hop that sent it, since
// nothing before it can be believed.
std::string clientAddress(std::string_view peerIP, const Headers& headers,
                          const std::vector<config::AddressRange>& trusted);

}  // namespace wardmere::http
