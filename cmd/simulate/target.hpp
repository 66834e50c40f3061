// Where the simulator posts its snapshots: a loopback address, never another host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/common/error.hpp"

namespace wardmere::simulate {

// Where snapshots are posted: always this machine.
struct Target {
  std::string host{};  // a loopback address, as text
  std::uint16_t port = 0;
};

// Reads "http://host:port", "host:port" or "[::1]:port" (a path after the
// address is ignored) and refuses every host that is not a loopback address.
Result<Target> parseTarget(std::string_view text);

}  // namespace wardmere::simulate
