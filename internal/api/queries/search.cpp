#include <string>
#include <vector>

#include "internal/http/reply.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/service/service.hpp"
#include "internal/common/lower_case.hpp"
#include "internal/common/trim_space.hpp"

namespace wardmere::api::queries {

// Reads the catalog's search text, lower-cased once per catalog: each loot
// record is matched once, then each POI by its own text or any matched record.
http::HandlerFunc search(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    const std::string query = utf8::lowerCase(utf8::trimSpace(request.query("q")));
    const auto catalog = service.world()->catalog;
    const SearchText& text = catalog->search;
    std::vector<char> lootMatches(text.loot.size());
    for (std::size_t i = 0; i < text.loot.size(); ++i) {
      lootMatches[i] = text.lootText[i].find(query) != std::string::npos;
    }
    // Items are listed once each, in the order the matching POIs first hold them.
    std::vector<char> itemListed(text.itemCount);
    std::vector<const Loot*> items;
    std::vector<const POI*> pois;
    for (std::size_t p = 0; p < catalog->pois.size(); ++p) {
      bool matched = text.pois[p].find(query) != std::string::npos;
      for (const std::uint32_t entry : text.poiLoot[p]) {
        if (!lootMatches[entry]) continue;
        matched = true;
        if (itemListed[text.lootItem[entry]]) continue;
        itemListed[text.lootItem[entry]] = 1;
        items.push_back(text.loot[entry]);
      }
      if (matched) pois.push_back(&catalog->pois[p]);
    }
    std::string json;
    JsonWriter writer(json);
    writer.beginObject();
    writer.key("items").beginArray();
    for (const Loot* item : items) api::writeJson(writer, *item);
    writer.endArray();
    writer.key("pois").beginArray();
    for (const POI* poi : pois) api::writeJson(writer, *poi);
    writer.endArray();
    writer.endObject();
    http::writeEncoded(response, 200, std::move(json));
  };
}

}  // namespace wardmere::api::queries
