// Counts every answer of a site under the route that took it.
#pragma once

#include "internal/http/pipeline.hpp"

namespace wardmere::metrics {
class Metrics;
}

namespace wardmere::api::site {

// The outermost layer of a site: every answer counted, its gate's refusals
// and its quick answers included, under the pattern of the route that took
// the request (`request.route`) or as unmatched; the patterns are those of
// `router`.
http::Middleware countRequests(metrics::Metrics& metrics, const http::Router& router);

}  // namespace wardmere::api::site
