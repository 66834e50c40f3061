// GET /api/v1/bootstrap and the one-key collections built from the viewer's world.
#pragma once

#include <memory>
#include <string_view>

#include "internal/http/router.hpp"
#include "internal/api/deps/handler_deps.hpp"

namespace wardmere::api::bootstrap {

// GET /api/v1/bootstrap: the viewer's world; the compact catalog form
// exactly when the query has compactLoot=1.
http::HandlerFunc bootstrap(const HandlerDeps& deps);
// The kinds GET /api/v1/<kind> answers, each the value of that key alone.
inline constexpr std::string_view collectionKinds[] = {"server",     "players",  "pois",   "deaths",
                                                       "safehouses", "factions", "markers"};

// GET /api/v1/<kind>: one key of the viewer's full world.
http::HandlerFunc collection(const HandlerDeps& deps, std::string_view kind);

}  // namespace wardmere::api::bootstrap
