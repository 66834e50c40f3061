#pragma once

#include "internal/api/http/router.hpp"

namespace wardmere::api {
class Service;
}

namespace wardmere::api::queries {

// GET /api/v1/players/{id}: the player as the viewer may see it; a hidden
// player reads exactly like an unknown one.
http::HandlerFunc player(Service& service);
// GET /api/v1/pois/{id} and GET /api/v1/pois/{id}/loot.
http::HandlerFunc poi(Service& service);
// GET /api/v1/loot/search?q=: POIs and distinct loot entries whose text holds q.
http::HandlerFunc search(Service& service);
// GET /api/v1/players/{id}/history: administrators only, newest first.
http::HandlerFunc history(Service& service);

}  // namespace wardmere::api::queries
