// The indexer's loot step: reads the distribution files and attaches each POI's likely loot.
#include "cmd/indexer/loot_step.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "internal/loot/distribution_files.hpp"

namespace wardmere::indexer {

namespace {

// An item and its score stand for the whole entry: the category follows from
// the item, the level from the score.
struct scoredItemHash {
  std::size_t operator()(const loot::ScoredItem& scored) const {
    return std::hash<std::uint64_t>()((std::uint64_t{scored.item} << 32) ^
                                      std::bit_cast<std::uint64_t>(scored.score));
  }
};

struct scoredItemEqual {
  bool operator()(const loot::ScoredItem& a, const loot::ScoredItem& b) const {
    return a.item == b.item && a.score == b.score;
  }
};

}  // namespace

Status lootStep(const std::string& lootPath, std::string_view source, catalog::CatalogFile& catalog, loot::Index& index) {
  std::vector<std::string>& warnings = catalog.Metadata.Warnings;
  if (Status walked = loot::walkDistributions(lootPath, source, warnings, index); !walked) return walked;
  const std::vector<std::string>& resolution = index.Resolve();
  warnings.insert(warnings.end(), resolution.begin(), resolution.end());
  populateLoot(catalog, index);
  return {};
}

void populateLoot(catalog::CatalogFile& catalog, loot::Index& index) {
  catalog.LootTables.clear();
  catalog.LootEntries.clear();
  // Positions in LootEntries by entry. The index's ForRooms in parts: an entry
  // already stored is found without making its record again.
  std::unordered_map<loot::ScoredItem, std::int64_t, scoredItemHash, scoredItemEqual> positions;
  for (catalog::POI& poi : catalog.POIs) {
    std::string key = loot::RoomKey(poi.Rooms);
    auto table = catalog.LootTables.find(key);
    if (table == catalog.LootTables.end()) {
      const std::vector<loot::ScoredItem> scored = index.scoredItems(poi.Rooms);
      std::vector<std::int64_t> list;
      list.reserve(scored.size());
      for (const loot::ScoredItem& item : scored) {
        const auto [entry, added] = positions.try_emplace(item, static_cast<std::int64_t>(catalog.LootEntries.size()));
        if (added) catalog.LootEntries.push_back(index.lootOf(item));
        list.push_back(entry->second);
      }
      table = catalog.LootTables.emplace(std::move(key), std::move(list)).first;
    }
    poi.Loot.clear();
    poi.LootKey.clear();
    if (!table->second.empty()) poi.LootKey = table->first;
  }
}

}  // namespace wardmere::indexer
