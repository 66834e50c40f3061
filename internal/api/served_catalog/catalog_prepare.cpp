// Turns a catalog file's records into the server's run-time form.
#include "internal/api/served_catalog/catalog_prepare.hpp"

#include <map>
#include <memory>
#include <unordered_map>

#include "internal/loot/categories.hpp"
#include "internal/world/classify.hpp"
#include "internal/world/refresh.hpp"
#include "internal/world/sources.hpp"

namespace wardmere::api {
namespace {

// The record's strings are moved, not copied; each inline loot list becomes a shared one.
ServedPOI served(catalog::POI&& poi) {
  ServedPOI out;
  out.ID = std::move(poi.ID);
  out.Name = std::move(poi.Name);
  out.Category = std::move(poi.Category);
  out.Subtype = std::move(poi.Subtype);
  out.X = poi.X;
  out.Y = poi.Y;
  out.Z = poi.Z;
  out.Source = std::move(poi.Source);
  out.Rooms = std::move(poi.Rooms);
  out.LootKey = std::move(poi.LootKey);
  if (poi.Loot.empty()) return out;
  auto list = std::make_shared<LootList>();
  list->reserve(poi.Loot.size());
  for (Loot& entry : poi.Loot) list->push_back(std::make_shared<const Loot>(std::move(entry)));
  out.Loot = std::move(list);
  return out;
}

}  // namespace

struct CatalogPreparer::Known {
  world::ClassificationCache rooms;
  std::unordered_map<std::string, std::string_view> categories;

  // Each distinct item name is categorised once per load.
  std::string_view categoryOf(const std::string& item) {
    auto found = categories.find(item);
    if (found == categories.end()) found = categories.emplace(item, loot::ItemCategory(item)).first;
    return found->second;
  }
};

std::vector<ServedPOI> servedPOIs(std::vector<catalog::POI> pois) {
  std::vector<ServedPOI> out;
  out.reserve(pois.size());
  for (catalog::POI& poi : pois) out.push_back(served(std::move(poi)));
  return out;
}

CatalogPreparer::CatalogPreparer() : known_(std::make_unique<Known>()) {}
CatalogPreparer::~CatalogPreparer() = default;

void CatalogPreparer::expect(std::size_t count) { full_.reserve(count); }

// Challenge-map POIs dropped, names and categories classified again, the
// categories of inline loot re-derived.
void CatalogPreparer::take(catalog::POI&& poi) {
  if (world::IsChallengeMap(poi.Source)) return;
  auto refreshed = world::RefreshClassification(std::move(poi.Name), std::move(poi.Category), std::move(poi.Subtype),
                                                poi.Rooms, &known_->rooms);
  poi.Name = std::move(refreshed.name);
  poi.Category = std::move(refreshed.category);
  poi.Subtype = std::move(refreshed.subtype);
  for (Loot& entry : poi.Loot) entry.Category = known_->categoryOf(entry.Item);
  full_.push_back(served(std::move(poi)));
}

std::expected<PreparedCatalog, CatalogProblem> CatalogPreparer::finish(catalog::FileContents rest) && {
  PreparedCatalog prepared;
  prepared.metadata = std::move(rest.metadata);
  prepared.full = std::move(full_);
  prepared.entries.reserve(rest.lootEntries.size());
  for (Loot& entry : rest.lootEntries) {
    entry.Category = known_->categoryOf(entry.Item);
    prepared.entries.push_back(std::make_shared<const Loot>(std::move(entry)));
  }
  rest.lootEntries = {};

  std::map<std::string_view, std::shared_ptr<const LootList>> expanded;
  const auto entryCount = static_cast<std::int64_t>(prepared.entries.size());
  for (const auto& [key, positions] : rest.lootTables) {
    auto list = std::make_shared<LootList>();
    list->reserve(positions.size());
    for (const std::int64_t position : positions) {
      if (position < 0 || position >= entryCount) return std::unexpected(CatalogProblem{"Catalog has invalid loot entry", key});
      list->push_back(prepared.entries[static_cast<std::size_t>(position)]);
    }
    expanded.emplace(key, std::move(list));
  }

  prepared.compact.reserve(prepared.full.size());
  for (ServedPOI& poi : prepared.full) {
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
  prepared.tables = std::move(rest.lootTables);
  return prepared;
}

}  // namespace wardmere::api
