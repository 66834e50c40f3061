#pragma once

#include <string>

#include "internal/http/router.hpp"
#include "internal/http/server.hpp"

namespace wardmere::api {
class StateService;
}

namespace wardmere::metrics {
class Metrics;
}

namespace wardmere::api::site {

// What the public listener serves: every route of the public surface.
http::Site publicSite(StateService& service);

// What the ingest listener serves: POST /internal/pz/state, and GET /metrics
// (the Prometheus page).
http::Site ingestSite(StateService& service);

// The public pipeline around a route table, outermost first: the request
// counters, crash recovery, the security headers, the router; state-changing
// requests whose Origin is not exactly `origin` are refused before their body
// is read.
http::Site publicPipeline(const std::string& origin, http::Router router, metrics::Metrics& metrics);

}  // namespace wardmere::api::site
