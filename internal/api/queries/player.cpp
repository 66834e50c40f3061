#include <mutex>
#include <shared_mutex>

#include "internal/api/http/reply.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/service/service.hpp"
#include "internal/api/snapshot/visibility.hpp"
#include "internal/api/team/session.hpp"

namespace wardmere::api::queries {

http::HandlerFunc player(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    std::shared_lock lock(service.mu);
    const auto found = service.players.find(request.param("id"));
    if (found != service.players.end()) {
      if (auto shown = snapshot::visiblePlayer(service, found->second, team::currentViewer(service, request))) {
        http::write(response, 200, *shown);
        return;
      }
    }
    http::fail(response, 404, "player not found");
  };
}

}  // namespace wardmere::api::queries
