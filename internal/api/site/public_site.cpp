// The public listener's site: every route of the public surface and its pipeline.
#include "internal/api/feed/websocket.hpp"
#include "internal/api/site/count_requests.hpp"
#include "internal/api/site/sites.hpp"
#include "internal/api/site/web_routes.hpp"
#include "internal/api/site/web_client.hpp"
#include "internal/api/markers/handlers.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/bootstrap/handlers.hpp"
#include "internal/api/team/handlers.hpp"
#include "internal/http/decode.hpp"
#include "internal/http/middleware.hpp"

namespace wardmere::api::site {

namespace {

// Tiles are small and read over and over; this many bytes of them stay in memory.
constexpr std::size_t tileCacheBytes = 64 << 20;

}  // namespace

// The public route table. Features add their routes here; a path that no
// route takes falls through to the web client (GET) or 405.
http::Site publicSite(const HandlerDeps& deps) {
  const config::Config& config = deps.config;
  http::Router router;
  health(router);
  router.handle("GET", "/api/v1/bootstrap", bootstrap::bootstrap(deps));
  // A kind added to `collectionKinds` gets its public route here without another edit: a kind "x"
  // answers at /api/v1/x. The explicit string is needed because a literal and a string_view cannot
  // be joined with +.
  for (const std::string_view kind : bootstrap::collectionKinds) {
    router.handle("GET", "/api/v1/" + std::string(kind), bootstrap::collection(deps, kind));
  }
  router.handle("GET", "/api/v1/players/{id}", queries::player(deps));
  router.handle("GET", "/api/v1/players/{id}/history", queries::history(deps));
  router.handle("GET", "/api/v1/pois/{id}", queries::poi(deps, queries::PoiAnswer::whole));
  router.handle("GET", "/api/v1/pois/{id}/loot", queries::poi(deps, queries::PoiAnswer::loot));
  router.handle("GET", "/api/v1/loot/search", queries::search(deps));
  router.handle("POST", "/api/v1/auth/login", team::login(deps), http::maxBodyBytes);
  router.handle("POST", "/api/v1/auth/team", team::teamLogin(deps), http::maxBodyBytes);
  router.handle("GET", "/api/v1/auth/me", team::me(deps));
  router.handle("POST", "/api/v1/auth/logout", team::logout(deps));
  router.handle("POST", "/api/v1/markers", markers::createMarker(deps), http::maxBodyBytes);
  router.handle("PUT", "/api/v1/markers/{id}", markers::createMarker(deps), http::maxBodyBytes);
  router.handle("DELETE", "/api/v1/markers/{id}", markers::deleteMarker(deps));
  router.upgrade("/ws", feed::websocket(deps));
  // The check loads the current world each time it runs, so a base map that `loadBaseMap`
  // publishes or drops counts without rebuilding the routes. Holding `world` in a local keeps its
  // base map alive during the lookup; with no base map every name is refused. `deps` is captured
  // by value because the lambda outlives this call.
  tiles(router, http::cachedDiskFileSystem(config.Map.Tiles, tileCacheBytes), [deps](std::string_view name) {
    const auto world = deps.state.world();
    return world->baseMap != nullptr && world->baseMap->holdsTile(name);
  });
  router.handle("GET", "/*", frontend(webClient(config.HTTP.Static)));
  return publicPipeline(config.HTTP.Origin, std::move(router), deps.metrics);
}

http::Site publicPipeline(const std::string& origin, http::Router router, metrics::Metrics& metrics) {
  // The table must be complete by now: `countRequests` copies the route patterns once, and the
  // router is const from here on. It also has to run before `routes` is moved into the pipeline
  // below, which would leave the pointer null.
  auto routes = std::make_shared<const http::Router>(std::move(router));
  auto counted = countRequests(metrics, *routes);
  // Order matters: the counter wraps the other layers, so it records the status and size they
  // leave behind, including the answer given after a recovered crash. Moving it inward would lose
  // whatever the layers outside it answer or change.
  return http::Site{http::Pipeline(std::move(routes),
                                   {std::move(counted), http::recoverer, http::secureHeaders, http::compressAnswers},
                                   http::originGate(origin))};
}

}  // namespace wardmere::api::site
