#include "internal/api/http/handler.hpp"
#include "internal/api/http/handlers.hpp"
#include "internal/api/http/site.hpp"
#include "internal/api/service/service.hpp"

namespace wardmere::api::http {

// The public route table. Features add their routes here; a path that no
// route takes falls through to the web client (GET) or 405.
Site Handler(Service& service) {
  const config::Config& config = service.Config;
  Router router;
  router.handle("GET", "/healthz", health());
  router.handle("GET", "/tiles/*", tiles(diskFileSystem(config.Map.Tiles)));
  router.handle("GET", "/*", frontend(webClient(config.HTTP.Static)));
  return publicSite(config.HTTP.Origin, std::move(router));
}

}  // namespace wardmere::api::http
