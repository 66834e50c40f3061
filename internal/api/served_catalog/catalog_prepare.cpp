// Turns a catalog file's records into the server's run-time form.
#include "internal/api/served_catalog/catalog_prepare.hpp"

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
  // The map keeps a view of the category, not a copy, so ItemCategory has to return text that
  // outlives this object.
  std::string_view of(const std::string& item) {
    auto found = known_.find(item);
    // Looked up first because the arguments of emplace are evaluated even when the name is already
    // known, which would categorise it again.
    if (found == known_.end()) found = known_.emplace(item, loot::ItemCategory(item)).first;
    return found->second;
  }

 private:
  std::unordered_map<std::string, std::string_view> known_;
};

// Challenge-map POIs dropped, names and categories classified again, the
// categories of inline loot re-derived.
std::vector<catalog::POI> keptPOIs(std::vector<catalog::POI> pois, Categories& categories) {
  // One cache for the whole load, shared by the classification of every POI.
  world::ClassificationCache rooms;
  std::vector<catalog::POI> kept;
  kept.reserve(pois.size());
  for (catalog::POI& poi : pois) {
    if (world::IsChallengeMap(poi.Source)) continue;
    // The three texts are moved out here and hold nothing dependable until the results are put
    // back below. Rooms is passed without a move, because the POI still needs it.
    auto refreshed = world::RefreshClassification(std::move(poi.Name), std::move(poi.Category),
                                                  std::move(poi.Subtype), poi.Rooms, &rooms);
    poi.Name = std::move(refreshed.name);
    poi.Category = std::move(refreshed.category);
    poi.Subtype = std::move(refreshed.subtype);
    // Replaces whatever category the file gave.
    for (Loot& entry : poi.Loot) entry.Category = categories.of(entry.Item);
    kept.push_back(std::move(poi));
  }
  return kept;
}

}  // namespace

std::vector<ServedPOI> servedPOIs(std::vector<catalog::POI> pois) {
  std::vector<ServedPOI> served;
  served.reserve(pois.size());
  for (catalog::POI& poi : pois) {
    ServedPOI& out = served.emplace_back();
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
    // Leaves Loot null, so a POI without loot has no list rather than an empty one.
    if (poi.Loot.empty()) continue;
    auto list = std::make_shared<LootList>();
    list->reserve(poi.Loot.size());
    for (Loot& entry : poi.Loot) list->push_back(std::make_shared<const Loot>(std::move(entry)));
    out.Loot = std::move(list);
  }
  return served;
}

// Builds the full POIs and the shared entries first, then the loot tables from those entries, then
// links POIs to tables. The first bad position or missing table fails the whole catalog, and
// nothing partly built is returned.
std::expected<PreparedCatalog, CatalogProblem> prepareCatalog(catalog::FileContents file) {
  PreparedCatalog prepared;
  prepared.metadata = std::move(file.metadata);
  Categories categories;
  prepared.full = servedPOIs(keptPOIs(std::move(file.pois), categories));
  prepared.entries.reserve(file.lootEntries.size());
  for (Loot& entry : file.lootEntries) {
    entry.Category = categories.of(entry.Item);
    prepared.entries.push_back(std::make_shared<const Loot>(std::move(entry)));
  }

  // The keys are views into file.lootTables, so the tables are moved into the result only after
  // the last lookup here.
  std::map<std::string_view, std::shared_ptr<const LootList>> expanded;
  const auto entryCount = static_cast<std::int64_t>(prepared.entries.size());
  for (const auto& [key, positions] : file.lootTables) {
    auto list = std::make_shared<LootList>();
    list->reserve(positions.size());
    for (const std::int64_t position : positions) {
      // With 3 entries, positions 0 to 2 pass while -1 and 3 fail. The test must precede the cast,
      // which would turn -1 into a huge index.
      if (position < 0 || position >= entryCount) return std::unexpected(CatalogProblem{"Catalog has invalid loot entry", key});
      // Tables share the entry objects, so an item listed in many tables exists once.
      list->push_back(prepared.entries[static_cast<std::size_t>(position)]);
    }
    expanded.emplace(key, std::move(list));
  }

  prepared.compact.reserve(prepared.full.size());
  for (ServedPOI& poi : prepared.full) {
    // Without a loot key both forms carry the POI's inline loot, sharing one list.
    if (poi.LootKey.empty()) {
      prepared.compact.push_back(poi);
      continue;
    }
    const auto found = expanded.find(poi.LootKey);
    if (found == expanded.end()) return std::unexpected(CatalogProblem{"Catalog references missing loot table", poi.LootKey});
    // The order matters: Loot is cleared before the copy so that the compact form carries only the
    // key, then the full form gets the shared table. Inline loot of a POI with a key is replaced
    // by that table.
    poi.Loot = nullptr;
    prepared.compact.push_back(poi);
    poi.Loot = found->second;
  }
  prepared.tables = std::move(file.lootTables);
  return prepared;
}

}  // namespace wardmere::api
