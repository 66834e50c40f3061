// What each listener serves: the public site and the ingest site.
#pragma once

#include <string>

#include "internal/http/server.hpp"
#include "internal/api/deps/handler_deps.hpp"

namespace wardmere::metrics {
class Metrics;
}

namespace wardmere::api::site {

// What the public listener serves: every route of the public surface.
http::Site publicSite(const HandlerDeps& deps);

// What the ingest listener serves: POST /internal/pz/state, and GET /metrics
// (the Prometheus page).
http::Site ingestSite(const HandlerDeps& deps);

// The public pipeline around a route table, outermost first: the request
// counters, crash recovery, the security headers, compression, the route;
// state-changing requests whose Origin is not exactly `origin` are refused
// inside that chain before their body is read.
http::Site publicPipeline(const std::string& origin, http::Router router, metrics::Metrics& metrics);

}  // namespace wardmere::api::site
