#include "internal/api/service/catalog_prepare.hpp"

#include <memory>
#include <unordered_map>

#include "internal/loot/categories.hpp"
#include "internal/world/classify.hpp"
#include "internal/world/refresh.hpp"
#include "internal/world/sources.hpp"

namespace wardmere::api {
namespace {

// Each distinct item name is categorised once per load.
class Categories {
 public:
  std::string_view of(const std::string& item) {
    auto found = known_.find(item);
    if (found == known_.end()) found = known_.emplace(item, loot::ItemCategory(item)).first;
    return found->second;
  }

 private:
  std::unordered_map<std::string, std::string_view> known_;
};

std::vector<POI> keptPOIs(std::vector<POI> pois) {
  world::ClassificationCache rooms;
  std::vector<POI> kept;
  kept.reserve(pois.size());
  for (POI& poi : pois) {
    if (world::IsChallengeMap(poi.Source)) continue;
    auto refreshed = world::RefreshClassification(std::move(poi.Name), std::move(poi.Category),
                                                  std::move(poi.Subtype), poi.Rooms, &rooms);
    poi.Name = std::move(refreshed.name);
    poi.Category = std::move(refreshed.category);
    poi.Subtype = std::move(refreshed.subtype);
    kept.push_back(std::move(poi));
  }
  return kept;
}

// An inline list with every category re-derived; the records are new, since
// the ones read may be shared.
std::shared_ptr<const LootList> recategorised(const LootList& list, Categories& categories) {
  auto out = std::make_shared<LootList>();
  out->reserve(list.size());
  for (const auto& entry : list) {
    Loot copy = *entry;
    copy.Category = categories.of(copy.Item);
    out->push_back(std::make_shared<const Loot>(std::move(copy)));
  }
  return out;
}

}  // namespace

std::expected<PreparedCatalog, CatalogProblem> prepareCatalog(CatalogFile file) {
  PreparedCatalog prepared;
  prepared.metadata = std::move(file.metadata);
  prepared.full = keptPOIs(std::move(file.pois));

  Categories categories;
  prepared.entries.reserve(file.lootEntries.size());
  for (Loot& entry : file.lootEntries) {
    entry.Category = categories.of(entry.Item);
    prepared.entries.push_back(std::make_shared<const Loot>(std::move(entry)));
  }
  for (POI& poi : prepared.full) {
    if (poi.Loot && !poi.Loot->empty()) poi.Loot = recategorised(*poi.Loot, categories);
  }

  std::map<std::string_view, std::shared_ptr<const LootList>> expanded;
  const auto entryCount = static_cast<std::int64_t>(prepared.entries.size());
  for (const auto& [key, positions] : file.lootTables) {
    auto list = std::make_shared<LootList>();
    list->reserve(positions.size());
    for (const std::int64_t position : positions) {
      if (position < 0 || position >= entryCount) return std::unexpected(CatalogProblem{"Catalog has invalid loot entry", key});
      list->push_back(prepared.entries[static_cast<std::size_t>(position)]);
    }
    expanded.emplace(key, std::move(list));
  }

  prepared.compact.reserve(prepared.full.size());
  for (POI& poi : prepared.full) {
    if (poi.LootKey.empty()) {
      prepared.compact.push_back(poi);
      continue;
    }
    const auto found = expanded.find(poi.LootKey);
    if (found == expanded.end()) return std::unexpected(CatalogProblem{"Catalog references missing loot table", poi.LootKey});
    poi.Loot = nullptr;
    prepared.compact.push_back(poi);
    poi.Loot = found->second;
  }
  prepared.tables = std::move(file.lootTables);
  return prepared;
}

}  // namespace wardmere::api
