#pragma once

#include <string>

#include "internal/http/router.hpp"
#include "internal/http/server.hpp"

namespace wardmere::api {
class Service;
}

namespace wardmere::api::site {

// What the public listener serves: every route of the public surface.
http::Site publicSite(Service& service);

// What the ingest listener serves: POST /internal/pz/state.
http::Site ingestSite(Service& service);

// The public pipeline around a route table, outermost first: crash recovery,
// the security headers, the router; state-changing requests whose Origin is
// not exactly `origin` are refused before their body is read.
http::Site publicPipeline(const std::string& origin, http::Router router);

}  // namespace wardmere::api::site
