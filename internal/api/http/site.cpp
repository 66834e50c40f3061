/*
 * Assembles a site from a route table by nesting the wrappers around the router, and picks the
 * source of the web client's files. The dispatching handler and the site share one router.
 */
#include "internal/api/http/site.hpp"

#include "internal/api/http/middleware.hpp"
#include "internal/metrics/http_requests.hpp"

namespace wardmere::api::http {

Site publicSite(const std::string& origin, Router router, metrics::Metrics& metrics) {
  auto routes = std::make_shared<const Router>(std::move(router));
  HandlerFunc dispatch = [routes](Request& request, Response& response) { routes->serve(request, response); };
  return Site{countRequests(metrics, *routes, recoverer(secureHeaders(origin, std::move(dispatch)))), routes};
}

HandlerFunc countRequests(metrics::Metrics& metrics, const Router& routes, HandlerFunc next) {
  auto requests = std::make_shared<const metrics::HttpRequests>(metrics, routes.patterns());
  return [requests, next = std::move(next)](Request& request, Response& response) {
    next(request, response);
    // Runs after the inner handlers, so in the public site a throw is already a 500 here and is
    // counted as such. Dropped connections have no answer to count.
    if (!response.drop) requests->record(request.route, response.status, response.content().size());
  };
}

std::shared_ptr<const FileSystem> webClient(const std::string& staticDir) {
  if (!staticDir.empty()) return diskFileSystem(staticDir);
  return embeddedFileSystem(webClientFiles());
}

}  // namespace wardmere::api::http
