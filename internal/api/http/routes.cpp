#include "internal/api/feed/websocket.hpp"
#include "internal/api/http/handler.hpp"
#include "internal/api/http/handlers.hpp"
#include "internal/api/http/site.hpp"
#include "internal/api/markers/handlers.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/service/service.hpp"
#include "internal/api/snapshot/handlers.hpp"
#include "internal/api/team/handlers.hpp"

namespace wardmere::api::http {

namespace {

// Tiles are small and read over and over; this many bytes of them stay in memory.
constexpr std::size_t tileCacheBytes = 64 << 20;

}  // namespace

// The public route table. Features add their routes here; a path that no
// route takes falls through to the web client (GET) or 405.
Site Handler(Service& service) {
  const config::Config& config = service.Config;
  Router router;
  router.handle("GET", "/healthz", health());
  router.handle("GET", "/api/v1/bootstrap", snapshot::bootstrap(service));
  for (const std::string_view kind : snapshot::collectionKinds) {
    router.handle("GET", "/api/v1/" + std::string(kind), snapshot::collection(service, kind));
  }
  router.handle("GET", "/api/v1/players/{id}", queries::player(service));
  router.handle("GET", "/api/v1/players/{id}/history", queries::history(service));
  router.handle("GET", "/api/v1/pois/{id}", queries::poi(service, queries::PoiAnswer::whole));
  router.handle("GET", "/api/v1/pois/{id}/loot", queries::poi(service, queries::PoiAnswer::loot));
  router.handle("GET", "/api/v1/loot/search", queries::search(service));
  router.handle("POST", "/api/v1/auth/login", team::login(service));
  router.handle("POST", "/api/v1/auth/team", team::teamLogin(service));
  router.handle("GET", "/api/v1/auth/me", team::me(service));
  router.handle("POST", "/api/v1/auth/logout", team::logout(service));
  router.handle("POST", "/api/v1/markers", markers::createMarker(service));
  router.handle("PUT", "/api/v1/markers/{id}", markers::createMarker(service));
  router.handle("DELETE", "/api/v1/markers/{id}", markers::deleteMarker(service));
  router.upgrade("/ws", feed::websocket(service));
  router.handle("GET", "/tiles/*", tiles(cachedDiskFileSystem(config.Map.Tiles, tileCacheBytes)));
  router.handle("GET", "/*", frontend(webClient(config.HTTP.Static)));
  return publicSite(config.HTTP.Origin, std::move(router), service.Metrics);
}

}  // namespace wardmere::api::http
