// Listen addresses and host:port splitting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wardmere::config {

struct HostPort {
  std::string host;  // without brackets
  std::string port;
};

// Splits "host:port", "[v6]:port" or ":port" the way Go's net.SplitHostPort does.
std::optional<HostPort> splitHostPort(std::string_view address);

// True when `address` splits into an IP literal (no host name) and a port, and
// the IP is a loopback address (127.0.0.0/8, ::1, or ::ffff:127.x.x.x).
bool isLoopbackAddress(std::string_view address);

// True for "scheme://host[:port]" with scheme http or https in any letter case,
// a non-empty host, and no user information, path, query or fragment.
bool isHTTPOrigin(std::string_view origin);

}  // namespace wardmere::config
