// Counts every answer of a site under the route that took it.
#include "internal/api/site/count_requests.hpp"

#include <chrono>

#include "internal/metrics/http_requests.hpp"

namespace wardmere::api::site {

http::Site countRequests(metrics::Metrics& metrics, http::Site site) {
  auto requests = std::make_shared<const metrics::HttpRequests>(
      metrics, site.router ? site.router->patterns() : std::vector<std::string>{});
  using Clock = std::chrono::steady_clock;
  const auto record = [requests](const http::Request& request, const http::Response& response, Clock::time_point start) {
    if (!response.drop) requests->record(request.route, response.status, response.size(), Clock::now() - start);
  };
  http::HandlerFunc serve = [record, next = std::move(site.serve)](http::Request& request, http::Response& response) {
    const auto start = Clock::now();
    next(request, response);
    record(request, response, start);
  };
  http::Gate gate;
  if (site.gate) {
    gate = [record, next = std::move(site.gate)](const http::Request& request, http::Response& response) {
      const auto start = Clock::now();
      if (next(request, response)) return true;
      record(request, response, start);
      return false;
    };
  }
  http::QuickPipeline quick;
  if (site.quick) {
    quick = [record, next = std::move(site.quick)](http::Request& request, http::Response& response,
                                                   const http::QuickFunc& answer) {
      const auto start = Clock::now();
      if (!next(request, response, answer)) return false;
      record(request, response, start);
      return true;
    };
  }
  return http::Site{std::move(serve), std::move(site.router), std::move(gate), std::move(quick),
                    std::move(site.reserved)};
}

}  // namespace wardmere::api::site
