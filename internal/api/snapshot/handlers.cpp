#include "internal/api/snapshot/handlers.hpp"

#include "internal/http/reply.hpp"
#include "internal/api/snapshot/answer_cache.hpp"
#include "internal/api/snapshot/snapshot.hpp"
#include "internal/api/team/session.hpp"

namespace wardmere::api::snapshot {

namespace {

// Answers with what `write` encodes: for an anonymous viewer the bytes shared
// with the other anonymous answers of `form`, for a signed-in one its own.
template <typename Write>
void answer(http::Response& response, AnswerCache& cache, std::string_view form, const Snapshot& built,
            Write write) {
  const auto encode = [&] {
    std::string json;
    json.reserve(encodedSizeHint(built));
    JsonWriter writer(json);
    write(writer);
    return json;
  };
  if (built.user) {
    http::writeEncoded(response, 200, encode());
    return;
  }
  http::writeShared(response, 200, cache.get(form, built, [&] { return encode() + '\n'; }));
}

}  // namespace

http::HandlerFunc bootstrap(Service& service) {
  return [&service, answers = std::make_shared<AnswerCache>()](http::Request& request, http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    const bool compact = request.query("compactLoot") == "1";
    auto built = snapshot(service, viewer, compact ? CatalogForm::compact : CatalogForm::full);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    answer(response, *answers, compact ? "compact" : "full", *built,
           [&](JsonWriter& writer) { writeJson(writer, *built); });
  };
}

http::HandlerFunc collection(Service& service, std::string_view kind) {
  return [&service, kind = std::string(kind), answers = std::make_shared<AnswerCache>()](http::Request& request,
                                                                                         http::Response& response) {
    const Viewer viewer = team::currentViewer(service, request);
    // Only the POI collection needs the catalog's (possibly large) JSON.
    auto built = snapshot(service, viewer, kind == "pois" ? CatalogForm::full : CatalogForm::none);
    if (!built) {
      http::fail(response, 500, "database unavailable");
      return;
    }
    answer(response, *answers, kind, *built, [&](JsonWriter& writer) { writeMember(writer, *built, kind); });
  };
}

}  // namespace wardmere::api::snapshot
