#pragma once

#include "internal/http/router.hpp"

namespace wardmere::api {
class StateService;
}

namespace wardmere::api::markers {

// POST /api/v1/markers creates (201), PUT /api/v1/markers/{id} updates (200):
// the route's `id` parameter tells them apart.
http::HandlerFunc createMarker(StateService& service);
// DELETE /api/v1/markers/{id}: 204 without a body.
http::HandlerFunc deleteMarker(StateService& service);

}  // namespace wardmere::api::markers
