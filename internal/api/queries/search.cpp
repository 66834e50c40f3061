#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "internal/api/http/reply.hpp"
#include "internal/api/queries/queries.hpp"
#include "internal/api/service/service.hpp"
#include "internal/common/lower_case.hpp"
#include "internal/common/trim_space.hpp"

namespace wardmere::api::queries {

namespace {

// Whether the lower-cased words, joined by single spaces, hold `query`.
bool holds(std::string& buffer, std::string_view query, std::initializer_list<std::string_view> words) {
  buffer.clear();
  bool first = true;
  for (const std::string_view word : words) {
    if (!first) buffer.push_back(' ');
    first = false;
    utf8::appendLowerCase(buffer, word);
  }
  return buffer.find(query) != std::string::npos;
}

}  // namespace

http::HandlerFunc search(Service& service) {
  return [&service](http::Request& request, http::Response& response) {
    const std::string query = utf8::lowerCase(utf8::trimSpace(request.query("q")));
    std::string json;
    JsonWriter writer(json);
    std::shared_lock lock(service.mu);
    std::string buffer;
    // Loot records are shared between POIs; each is matched once.
    std::unordered_map<const Loot*, bool> entryMatches;
    std::unordered_set<std::string_view> listedItems;
    std::vector<const Loot*> items;
    std::vector<const POI*> pois;
    for (const POI& poi : service.pois) {
      bool matched = holds(buffer, query, {poi.Name, poi.Category, poi.Subtype});
      if (poi.Loot) {
        for (const auto& entry : *poi.Loot) {
          if (!entry) continue;
          auto [known, fresh] = entryMatches.try_emplace(entry.get(), false);
          if (fresh) known->second = holds(buffer, query, {entry->Item, entry->Category});
          if (!known->second) continue;
          matched = true;
          if (listedItems.insert(entry->Item).second) items.push_back(entry.get());
        }
      }
      if (matched) pois.push_back(&poi);
    }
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
