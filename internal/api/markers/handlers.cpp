/*
 * Creates, updates and deletes markers for signed-in viewers. A request passes the sign-in check,
 * then for a create or update the validity and visibility checks, and then a single transaction
 * that checks ownership or the caps and writes the row. Helpers return an empty optional for
 * success or a Refusal that the handler sends as the answer. Live feed clients are told only after
 * the commit, so a client that fetches at once finds the change.
 */
#include "internal/api/markers/handlers.hpp"

#include <optional>
#include <string_view>

#include "internal/http/decode.hpp"
#include "internal/http/reply.hpp"
#include "internal/api/markers/marker.hpp"
#include "internal/api/service/service.hpp"
#include "internal/api/team/session.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api::markers {

namespace {

// The message is a view, so it must point at text that outlives the refusal, as the string
// literals used here do.
struct Refusal {
  unsigned status;
  std::string_view message;
};

// Who may give a marker this visibility.
std::optional<Refusal> visibilityRefusal(std::string_view visibility, const auth::User& viewer) {
  // Needs nothing beyond the sign-in that the handler has already checked.
  if (visibility == "public" || visibility == "private") return std::nullopt;
  if (visibility == "faction") {
    if (viewer.Faction.empty()) return Refusal{403, "faction membership required"};
    return std::nullopt;
  }
  if (visibility == "admin-only") {
    if (viewer.Role != "admin") return Refusal{403, "admin required"};
    return std::nullopt;
  }
  // Visibilities are matched exactly, so "Public" or an empty string ends here.
  return Refusal{400, "invalid visibility"};
}

// Reads the owner of marker `id` and checks that the viewer may change it.
// Runs inside the caller's transaction, so the row cannot change hands
// between the check and the write.
std::optional<Refusal> ownershipRefusal(database::Transaction& transaction, std::string_view id,
                                        const auth::User& viewer) {
  auto owner = transaction.prepare("SELECT owner_id FROM markers WHERE id=?");
  if (!owner) return Refusal{404, "marker not found"};
  // Parameters are numbered from 1, the result's columns from 0.
  owner->bind(1, id);
  auto row = owner->step();
  if (!row || !*row) return Refusal{404, "marker not found"};
  // Administrators may change any marker; everybody else only their own.
  if (owner->text(0) != viewer.ID && viewer.Role != "admin") return Refusal{403, "marker owner required"};
  return std::nullopt;
}

constexpr Refusal databaseUnavailable{500, "database unavailable"};

// Checks ownership and runs `sql` with `id` last among its parameters, in one
// transaction.
template <typename... Args>
std::optional<Refusal> changeOwned(Service& service, std::string_view id, const auth::User& viewer,
                                   std::string_view sql, const Args&... args) {
  auto transaction = service.DB->begin();
  if (!transaction) return databaseUnavailable;
  // Returns before the commit, so a refused change never reaches the write.
  if (auto refused = ownershipRefusal(*transaction, id, viewer)) return refused;
  auto statement = transaction->prepare(sql);
  // The placeholder for `id` has to be the last one in `sql`: the update binds visibility,
  // payload, id, and the delete binds id alone. The conditions run left to right, so the commit is
  // tried only after the statement has succeeded.
  if (!statement || !statement->bindAll(args..., id).run() || !transaction->commit()) return databaseUnavailable;
  return std::nullopt;
}

// Counts and inserts in one transaction, so that concurrent creations cannot
// pass the caps together.
std::optional<Refusal> insert(Service& service, const Marker& marker, const auth::User& viewer,
                              const std::string& payload) {
  auto transaction = service.DB->begin();
  if (!transaction) return databaseUnavailable;
  // An empty result means that the query failed, which keeps a failure apart from a count of 0;
  // otherwise an error would look like an account with room left.
  const auto count = [&transaction](std::string_view sql, const auto&... args) -> std::optional<std::int64_t> {
    auto statement = transaction->prepare(sql);
    if (!statement) return std::nullopt;
    auto row = statement->bindAll(args...).step();
    if (!row || !*row) return std::nullopt;
    return statement->integer(0);
  };
  const auto own = count("SELECT count(*) FROM markers WHERE owner_id=?", viewer.ID);
  const auto all = count("SELECT count(*) FROM markers");
  if (!own || !all) return databaseUnavailable;
  const auto& limits = service.Config.Limits;
  // The count is taken before the insert, hence >=: with a cap of 50, an account holding 49 may
  // add one more and an account holding 50 is refused. The account's own cap is checked first, so
  // its message wins when both are reached.
  if (*own >= limits.MarkersPerAccount) return Refusal{403, "marker limit reached for this account"};
  if (*all >= limits.Markers) return Refusal{403, "marker limit reached"};
  // Visibility is stored in its own column as well as in the marker, because the listing filters
  // on the columns before it decodes the payload. An update therefore has to write both.
  auto statement = transaction->prepare("INSERT INTO markers(id,owner_id,faction,visibility,payload) VALUES(?,?,?,?,?)");
  if (!statement || !statement->bindAll(marker.ID, viewer.ID, viewer.Faction, marker.Visibility, payload).run() ||
      !transaction->commit()) {
    return databaseUnavailable;
  }
  return std::nullopt;
}

// Tells every live feed client to fetch the markers again.
void announce(Service& service) {
  std::string data;
  JsonWriter(data).beginObject().key("markers").boolean(true).endObject();
  // The event carries only {"markers":true} and no marker, so it reveals nothing about markers
  // that a recipient may not see.
  service.broadcast(makeEvent("world.updated", RawJSON{std::move(data)}));
}

}  // namespace

http::HandlerFunc createMarker(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    if (!viewer) {
      http::fail(response, 401, "sign in required");
      return;
    }
    Marker marker;
    // Checked before the visibility, so a malformed marker is a 400 whatever the viewer's rights.
    if (!http::decode(request, marker) || !validMarker(marker)) {
      http::fail(response, 400, "invalid marker");
      return;
    }
    if (auto refused = visibilityRefusal(marker.Visibility, *viewer)) {
      http::fail(response, refused->status, refused->message);
      return;
    }
    const bool update = request.params.contains("id");
    std::optional<Refusal> refused;
    if (update) {
      // The id from the path replaces any id in the body, and must do so before encode() so that
      // the payload matches its row.
      marker.ID = std::string(request.param("id"));
      refused = changeOwned(service, marker.ID, *viewer, "UPDATE markers SET visibility=?,payload=? WHERE id=?",
                            marker.Visibility, encode(marker));
    } else {
      // A new marker gets a generated id; one sent by the client is overwritten.
      marker.ID = auth::Token();
      refused = insert(service, marker, *viewer, encode(marker));
    }
    if (refused) {
      http::fail(response, refused->status, refused->message);
      return;
    }
    // Reached only when the change is committed; refused requests announce nothing.
    announce(service);
    http::write(response, update ? 200 : 201, marker);
  };
}

http::HandlerFunc deleteMarker(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    if (!viewer) {
      http::fail(response, 401, "sign in required");
      return;
    }
    // Deleting needs no visibility check: being the owner or an administrator is enough.
    if (auto refused = changeOwned(service, request.param("id"), *viewer, "DELETE FROM markers WHERE id=?")) {
      http::fail(response, refused->status, refused->message);
      return;
    }
    announce(service);
    // 204: no body and so no content type.
    response.status = 204;
  };
}

}  // namespace wardmere::api::markers
