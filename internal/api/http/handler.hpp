#pragma once

#include "internal/api/http/server.hpp"

namespace wardmere::api {
class Service;
}

namespace wardmere::api::http {

// The public listener's handler: every route of the public surface.
Site Handler(Service& service);

// The ingest listener's handler: POST /internal/pz/state, and GET /metrics
// (the Prometheus page).
Site InternalHandler(Service& service);

}  // namespace wardmere::api::http
