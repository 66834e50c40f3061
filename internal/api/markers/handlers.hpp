#pragma once

#include "internal/http/router.hpp"

namespace wardmere::api {
class Service;
}

namespace wardmere::api::markers {

// POST /api/v1/markers creates (201), PUT /api/v1/markers/{id} updates (200):
// the route's `id` parameter tells them apart.
http::HandlerFunc createMarker(Service& service);
// DELETE /api/v1/markers/{id}: 204 without a body.
http::HandlerFunc deleteMarker(Service& service);

}  // namespace wardmere::api::markers
