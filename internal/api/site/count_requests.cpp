#include "internal/api/site/count_requests.hpp"

#include "internal/metrics/http_requests.hpp"

namespace wardmere::api::site {

http::Site countRequests(metrics::Metrics& metrics, http::Site site) {
  auto requests = std::make_shared<const metrics::HttpRequests>(
      metrics, site.router ? site.router->patterns() : std::vector<std::string>{});
  const auto record = [requests](const http::Request& request, const http::Response& response) {
    if (!response.drop) requests->record(request.route, response.status, response.size());
  };
  http::HandlerFunc serve = [record, next = std::move(site.serve)](http::Request& request, http::Response& response) {
    next(request, response);
    record(request, response);
  };
  http::Gate gate;
  if (site.gate) {
    gate = [record, next = std::move(site.gate)](const http::Request& request, http::Response& response) {
      if (next(request, response)) return true;
      record(request, response);
      return false;
    };
  }
  http::QuickPipeline quick;
  if (site.quick) {
    quick = [record, next = std::move(site.quick)](http::Request& request, http::Response& response,
                                                   const http::QuickFunc& answer) {
      if (!next(request, response, answer)) return false;
      record(request, response);
      return true;
    };
  }
  return http::Site{std::move(serve), std::move(site.router), std::move(gate), std::move(quick),
                    std::move(site.reserved)};
}

}  // namespace wardmere::api::site
