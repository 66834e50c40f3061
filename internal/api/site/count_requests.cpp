// Counts every answer of a site under the route that took it.
#include "internal/api/site/count_requests.hpp"

#include <chrono>

#include "internal/metrics/http_requests.hpp"

namespace wardmere::api::site {

http::Middleware countRequests(metrics::Metrics& metrics, const http::Router& router) {
  auto requests = std::make_shared<const metrics::HttpRequests>(metrics, router.patterns());
  return [requests](http::Request& request, http::Response& response, const http::Next& next) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (!next(request, response)) return false;
    if (!response.drop) requests->record(request.route, response.status, response.size(), Clock::now() - start);
    return true;
  };
}

}  // namespace wardmere::api::site
