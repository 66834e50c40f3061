// The read-only query routes: one player, its history, one POI or its loot, loot search.
#pragma once

#include "internal/http/router.hpp"
#include "internal/api/deps/handler_deps.hpp"

namespace wardmere::api::queries {

// GET /api/v1/players/{id}: the player as the viewer may see it; a hidden
// player reads exactly like an unknown one.
http::HandlerFunc player(const HandlerDeps& deps);
// GET /api/v1/pois/{id} (the whole POI) and GET /api/v1/pois/{id}/loot (its
// loot list). Which one is fixed by the route, not read from the path, so a
// POI whose id is "loot" is still answered whole.
enum class PoiAnswer { whole, loot };
http::HandlerFunc poi(const HandlerDeps& deps, PoiAnswer answer);
// GET /api/v1/loot/search?q=: POIs and distinct loot entries whose text holds q.
http::HandlerFunc search(const HandlerDeps& deps);
// GET /api/v1/players/{id}/history: administrators only, newest first.
http::HandlerFunc history(const HandlerDeps& deps);

}  // namespace wardmere::api::queries
