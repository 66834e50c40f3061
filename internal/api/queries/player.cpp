// GET /api/v1/players/{id}: one player as the viewer may see it.
#include "internal/http/reply.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/privacy/players.hpp"
#include "internal/api/team/session.hpp"

namespace wardmere::api::queries {

http::HandlerFunc player(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    // Kept in a local so that the player found and the demo flag come from the same world.
    const auto world = deps.state.world();
    const auto found = world->players.find(request.param("id"));
    if (found != world->players.end()) {
      // Sight only refers to the privacy settings, so it is built for this one call and not kept.
      // A hidden player falls through to the same 404 as an unknown id.
      if (auto shown = privacy::visiblePlayer(privacy::Sight{deps.config.Privacy, world->demo}, found->second, team::currentViewer(deps, request))) {
        http::write(response, 200, *shown);
        return;
      }
    }
    http::fail(response, 404, "player not found");
  };
}

}  // namespace wardmere::api::queries
