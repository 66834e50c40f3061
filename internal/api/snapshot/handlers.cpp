#include "internal/api/snapshot/handlers.hpp"

#include "internal/api/http/reply.hpp"
#include "internal/api/snapshot/snapshot.hpp"
#include "internal/api/team/session.hpp"

namespace wardmere::api::snapshot {

http::HandlerFunc bootstrap(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    const bool compact = request.query("compactLoot") == "1";
    auto built = snapshot(service, viewer, compact ? CatalogForm::compact : CatalogForm::full);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    std::string json;
    json.reserve(encodedSizeHint(*built));
    JsonWriter writer(json);
    writeJson(writer, *built);
    http::writeEncoded(response, 200, std::move(json));
  };
}

http::HandlerFunc collection(Service& service, std::string_view kind) {
  return [&service, kind = std::string(kind)](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    // Only the POI collection needs the catalog's (possibly large) JSON.
    auto built = snapshot(service, viewer, kind == "pois" ? CatalogForm::full : CatalogForm::none);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    std::string json;
    json.reserve(encodedSizeHint(*built));
    JsonWriter writer(json);
    writeMember(writer, *built, kind);
    http::writeEncoded(response, 200, std::move(json));
  };
}

}  // namespace wardmere::api::snapshot
