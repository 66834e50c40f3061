#pragma once

#include <memory>
#include <string>

#include "internal/api/http/files.hpp"
#include "internal/api/http/router.hpp"
#include "internal/api/http/server.hpp"

namespace wardmere::metrics {
class Metrics;
}

namespace wardmere::api::http {

// The public pipeline around a route table, outermost first: the request
// counters, crash recovery, the security headers with the origin check, the
// router.
Site publicSite(const std::string& origin, Router router, metrics::Metrics& metrics);

// Counts every answer of `next` under the pattern of the route that took it
// (`request.route`), or as unmatched; the patterns are those of `routes`.
HandlerFunc countRequests(metrics::Metrics& metrics, const Router& routes, HandlerFunc next);

// The web client's files: the folder `staticDir` when it is set, otherwise the
// build embedded in the program.
std::shared_ptr<const FileSystem> webClient(const std::string& staticDir);

}  // namespace wardmere::api::http
