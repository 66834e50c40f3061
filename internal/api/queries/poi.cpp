// GET /api/v1/pois/{id} and its loot list.
#include <algorithm>

#include "internal/http/reply.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/state/state_service.hpp"

namespace wardmere::api::queries {

namespace {

// A POI's loot list; JSON null when it has none.
struct LootOf {
  // A reference, so the POI must outlive this wrapper; the handler below keeps its catalog until
  // the answer is written.
  const ServedPOI& poi;
};

void writeJson(JsonWriter& writer, const LootOf& loot) {
  // An absent list gives null, whereas a list that is present but empty gives [].
  if (!loot.poi.Loot) {
    writer.null();
    return;
  }
  writer.beginArray();
  for (const auto& entry : *loot.poi.Loot) catalog::writeJson(writer, *entry);
  writer.endArray();
}

}  // namespace

http::HandlerFunc poi(const HandlerDeps& deps, PoiAnswer answer) {
  return [deps, answer](http::Request& request, http::Response& response) {
    // Copies the catalog pointer out of the temporary world; the list, the iterator and LootOf all
    // refer into that catalog.
    const auto catalog = deps.state.world()->catalog;
    const auto& pois = catalog->pois;
    const std::string_view id = request.param("id");
    // A linear scan for the exact id; the first match wins.
    const auto found = std::find_if(pois.begin(), pois.end(), [id](const ServedPOI& poi) { return poi.ID == id; });
    if (found == pois.end()) {
      http::fail(response, 404, "POI not found");
      return;
    }
    if (answer == PoiAnswer::loot) {
      http::write(response, 200, LootOf{*found});
    } else {
      http::write(response, 200, *found);
    }
  };
}

}  // namespace wardmere::api::queries
