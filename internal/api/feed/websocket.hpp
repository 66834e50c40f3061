// The live feed's WebSocket route and its periods.
#pragma once

#include <chrono>
#include <memory>

#include "internal/api/deps/handler_deps.hpp"

namespace wardmere::http {
struct UpgradeHandler;
}

namespace wardmere::api::feed {

// The live feed's periods; tests shorten them.
struct Timings {
  std::chrono::milliseconds ping{25000};  // between pings
  std::chrono::milliseconds read{70000};  // after the upgrade or the last pong, until the client counts as gone
  std::chrono::milliseconds write{5000};  // for each frame or ping
};

// GET /ws: upgrades a request from the configured origin to a WebSocket and
// sends the viewer every published event it may see, one JSON object and a
// line feed per text frame, until the viewer's sign-in changes, the client
// goes away or falls too far behind.
std::shared_ptr<const http::UpgradeHandler> websocket(const HandlerDeps& deps, Timings timings = {});

}  // namespace wardmere::api::feed
