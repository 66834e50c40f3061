// The marker routes: create, update and delete a marker.
#pragma once

#include "internal/http/router.hpp"
#include "internal/api/deps/handler_deps.hpp"

namespace wardmere::api::markers {

// POST /api/v1/markers creates (201), PUT /api/v1/markers/{id} updates (200):
// the route's `id` parameter tells them apart.
http::HandlerFunc createMarker(const HandlerDeps& deps);
// DELETE /api/v1/markers/{id}: 204 without a body.
http::HandlerFunc deleteMarker(const HandlerDeps& deps);

}  // namespace wardmere::api::markers
