// The marker routes: create, update and delete a marker.
#include "internal/api/markers/handlers.hpp"

#include <optional>
#include <string_view>

#include "internal/http/decode.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/markers/marker.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/team/session.hpp"

namespace wardmere::api::markers {

namespace {

// Turns marker requests into store calls and the store's refusals into HTTP answers. Both handlers
// first need a signed-in viewer, then hand the change to deps.markers, which checks ownership
// itself. Creating and updating also check the marker's fields and whether the viewer may use its
// visibility before the store is asked. State is told about the markers only after the store has
// accepted a change, so a refused request announces nothing.
struct Answer {
  unsigned status;
  std::string_view message;
};

// Who may give a marker this visibility.
std::optional<Answer> visibilityRefusal(std::string_view visibility, const auth::User& viewer) {
  if (visibility == "public" || visibility == "private") return std::nullopt;
  if (visibility == "faction") {
    // The role is not looked at here, so an administrator without a faction is refused as well.
    if (viewer.Faction.empty()) return Answer{403, "faction membership required"};
    return std::nullopt;
  }
  if (visibility == "admin-only") {
    if (viewer.Role != "admin") return Answer{403, "admin required"};
    return std::nullopt;
  }
  return Answer{400, "invalid visibility"};
}

Answer answerFor(Refusal refusal) {
  switch (refusal) {
    case Refusal::notFound:
      return {404, "marker not found"};
    case Refusal::notOwner:
      return {403, "marker owner required"};
    case Refusal::accountFull:
      return {403, "marker limit reached for this account"};
    case Refusal::mapFull:
      return {403, "marker limit reached"};
    case Refusal::storage:
      // Leaves the switch for the 500 below, the one refusal that is not about the request.
      break;
  }
  return {500, "database unavailable"};
}

}  // namespace

http::HandlerFunc createMarker(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(deps, request);
    if (!viewer) {
      http::fail(response, 401, "sign in required");
      return;
    }
    Marker marker;
    // Marker's decode accepts a JSON null and leaves the fields as they were; validMarker then
    // refuses the empty title, so that too ends in 400.
    if (!http::decode(request, marker) || !validMarker(marker)) {
      http::fail(response, 400, "invalid marker");
      return;
    }
    if (auto refused = visibilityRefusal(marker.Visibility, *viewer)) {
      http::fail(response, refused->status, refused->message);
      return;
    }
    const bool update = request.params.contains("id");
    // Replaces any id sent in the body: an update takes the route's, a new marker gets a fresh
    // token.
    marker.ID = update ? std::string(request.param("id")) : auth::Token();
    const auto stored = update ? deps.markers.update(marker, *viewer) : deps.markers.create(marker, *viewer);
    if (!stored) {
      const Answer refused = answerFor(stored.error());
      http::fail(response, refused.status, refused.message);
      return;
    }
    deps.state.announceMarkers();
    http::write(response, update ? 200 : 201, marker);
  };
}

http::HandlerFunc deleteMarker(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(deps, request);
    if (!viewer) {
      http::fail(response, 401, "sign in required");
      return;
    }
    // A missing marker gives 404 and another user's 403, both decided by the store in the
    // transaction that deletes the row.
    if (const auto removed = deps.markers.remove(request.param("id"), *viewer); !removed) {
      const Answer refused = answerFor(removed.error());
      http::fail(response, refused.status, refused.message);
      return;
    }
    deps.state.announceMarkers();
    // 204: no body and so no content type.
    response.status = 204;
  };
}

}  // namespace wardmere::api::markers
