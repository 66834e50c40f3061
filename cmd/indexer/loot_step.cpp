#include "cmd/indexer/loot_step.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "internal/loot/distribution_files.hpp"

namespace wardmere::indexer {

namespace {

struct lootHash {
  std::size_t operator()(const world::Loot& loot) const {
    std::size_t hash = std::hash<std::string>()(loot.Item);
    const auto mix = [&](std::size_t more) { hash ^= more + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    mix(std::hash<std::string>()(loot.Category));
    mix(std::hash<std::uint64_t>()(std::bit_cast<std::uint64_t>(loot.Score)));
    mix(std::hash<std::string>()(loot.Level));
    return hash;
  }
};

}  // namespace

Status lootStep(const std::string& lootPath, std::string_view source, world::Catalog& catalog, loot::Index& index) {
  std::vector<std::string>& warnings = catalog.Metadata.Warnings;
  if (Status walked = loot::walkDistributions(lootPath, source, warnings, index); !walked) return walked;
  const std::vector<std::string>& resolution = index.Resolve();
  warnings.insert(warnings.end(), resolution.begin(), resolution.end());
  populateLoot(catalog, index);
  return {};
}

void populateLoot(world::Catalog& catalog, loot::Index& index) {
  catalog.LootTables.clear();
  catalog.LootEntries.clear();
  std::unordered_map<world::Loot, std::int64_t, lootHash> positions;
  for (world::POI& poi : catalog.POIs) {
    std::string key = loot::RoomKey(poi.Rooms);
    auto table = catalog.LootTables.find(key);
    if (table == catalog.LootTables.end()) {
      std::vector<std::int64_t> list;
      for (world::Loot& loot : index.ForRooms(poi.Rooms)) {
        const auto [entry, added] = positions.try_emplace(loot, static_cast<std::int64_t>(catalog.LootEntries.size()));
        if (added) catalog.LootEntries.push_back(std::move(loot));
        list.push_back(entry->second);
      }
      table = catalog.LootTables.emplace(key, std::move(list)).first;
    }
    poi.Loot.clear();
    poi.LootKey.clear();
    if (!table->second.empty()) poi.LootKey = std::move(key);
  }
}

}  // namespace wardmere::indexer
