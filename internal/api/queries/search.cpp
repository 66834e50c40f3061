// GET /api/v1/loot/search: POIs whose name or loot matches the words asked for.
#include <string>
#include <vector>

#include "internal/http/compress.hpp"
#include "internal/http/content_coding.hpp"
#include "internal/http/reply.hpp"
#include "internal/http/shared_runs.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/common/lower_case.hpp"
#include "internal/common/trim_space.hpp"

namespace wardmere::api::queries {

namespace {

// The answer from the catalog's own runs of each matching POI, in its full
// form: however large, it holds a few pointers per POI, never a copy of the
// POIs' text, so a client that does not read costs the server little. With
// gzip, each run was deflated once for every answer that carries it.
void answer(const http::Request& request, http::Response& response, const ServedCatalog& catalog, std::string head,
            const std::vector<std::size_t>& matches) {
  static const auto comma = std::make_shared<const http::SharedText>(",");
  static const auto end = std::make_shared<const http::SharedText>("]}\n");
  std::vector<std::shared_ptr<const http::SharedText>> runs;
  runs.reserve(4 * matches.size() + 1);
  const auto& full = catalog.fullJson().pois;
  for (const std::size_t p : matches) {
    if (!runs.empty()) runs.push_back(comma);
    runs.push_back(full[p].head);
    if (full[p].loot) {
      runs.push_back(full[p].loot);
      runs.push_back(full[p].tail);
    }
  }
  runs.push_back(end);
  const http::SharedRuns tail(std::move(runs));
  const bool gzip = http::negotiate(request.headers.get("Accept-Encoding"), false, true) == http::Coding::gzip;
  if (!gzip) {
    const auto own = std::make_shared<const std::string>(std::move(head));
    http::writeShared(response, 200,
                      http::Response::PieceLists{std::make_shared<const http::Response::Pieces>(
                                                     1, http::Response::Piece{*own, own}),
                                                 tail.plain()});
    return;
  }
  http::GzipJoiner joiner;
  joiner.append(head);
  joiner.append(tail.deflated());
  response.headers.set("Content-Encoding", "gzip");
  http::writeShared(response, 200, joiner.finish());
}

}  // namespace

// Reads the catalog's search text, lower-cased once per catalog: each loot
// record is matched once, then each POI by its own text or any matched record.
http::HandlerFunc search(const HandlerDeps& deps) {
  return [deps](http::Request& request, http::Response& response) {
    const std::string query = utf8::lowerCase(utf8::trimSpace(request.query("q")));
    const auto catalog = deps.state.world()->catalog;
    const SearchText& text = catalog->search;
    std::vector<char> lootMatches(text.loot.size());
    for (std::size_t i = 0; i < text.loot.size(); ++i) {
      lootMatches[i] = text.lootText[i].find(query) != std::string::npos;
    }
    // Items are listed once each, in the order the matching POIs first hold them.
    std::vector<char> itemListed(text.itemCount);
    std::vector<const Loot*> items;
    std::vector<std::size_t> pois;
    for (std::size_t p = 0; p < catalog->pois.size(); ++p) {
      bool matched = text.pois[p].find(query) != std::string::npos;
      for (const std::uint32_t entry : text.poiLoot[p]) {
        if (!lootMatches[entry]) continue;
        matched = true;
        if (itemListed[text.lootItem[entry]]) continue;
        itemListed[text.lootItem[entry]] = 1;
        items.push_back(text.loot[entry]);
      }
      if (matched) pois.push_back(p);
    }
    std::string json;
    JsonWriter writer(json);
    writer.beginObject();
    writer.key("items").beginArray();
    for (const Loot* item : items) catalog::writeJson(writer, *item);
    writer.endArray();
    json += ",\"pois\":[";
    answer(request, response, *catalog, std::move(json), pois);
  };
}

}  // namespace wardmere::api::queries
