#pragma once

#include "internal/http/router.hpp"

namespace wardmere::api {
class StateService;
}

namespace wardmere::api::queries {

// GET /api/v1/players/{id}: the player as the viewer may see it; a hidden
// player reads exactly like an unknown one.
http::HandlerFunc player(StateService& service);
// GET /api/v1/pois/{id} (the whole POI) and GET /api/v1/pois/{id}/loot (its
// loot list). Which one is fixed by the route, not read from the path, so a
// POI whose id is "loot" is still answered whole.
enum class PoiAnswer { whole, loot };
http::HandlerFunc poi(StateService& service, PoiAnswer answer);
// GET /api/v1/loot/search?q=: POIs and distinct loot entries whose text holds q.
http::HandlerFunc search(StateService& service);
// GET /api/v1/players/{id}/history: administrators only, newest first.
http::HandlerFunc history(StateService& service);

}  // namespace wardmere::api::queries
