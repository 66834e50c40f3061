#include "internal/api/http/site.hpp"

#include "internal/api/http/middleware.hpp"

namespace wardmere::api::http {

Site publicSite(const std::string& origin, Router router) {
  auto routes = std::make_shared<const Router>(std::move(router));
  HandlerFunc dispatch = [routes](Request& request, Response& response) { routes->serve(request, response); };
  return Site{recoverer(secureHeaders(origin, std::move(dispatch))), routes};
}

std::shared_ptr<const FileSystem> webClient(const std::string& staticDir) {
  if (!staticDir.empty()) return diskFileSystem(staticDir);
  return embeddedFileSystem(webClientFiles());
}

}  // namespace wardmere::api::http
