#pragma once

#include <memory>
#include <string_view>

#include "internal/http/router.hpp"

namespace wardmere::api {
class StateService;
}

namespace wardmere::api::bootstrap {

// GET /api/v1/bootstrap: the viewer's world; the compact catalog form
// exactly when the query has compactLoot=1.
http::HandlerFunc bootstrap(StateService& service);
// The kinds GET /api/v1/<kind> answers, each the value of that key alone.
inline constexpr std::string_view collectionKinds[] = {"server",     "players",  "pois",   "deaths",
                                                       "safehouses", "factions", "markers"};

// GET /api/v1/<kind>: one key of the viewer's full world.
http::HandlerFunc collection(StateService& service, std::string_view kind);

}  // namespace wardmere::api::bootstrap
