// Counts every answer of a site under the route that took it.
#pragma once

#include "internal/http/server.hpp"

namespace wardmere::metrics {
class Metrics;
}

namespace wardmere::api::site {

// The site with every answer counted, its gate's refusals and its quick
// answers included, under the pattern of the route that took the request
// (`request.route`) or as unmatched; the patterns are those of the site's
// router.
http::Site countRequests(metrics::Metrics& metrics, http::Site site);

}  // namespace wardmere::api::site
