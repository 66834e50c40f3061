// The catalog file's records, shared by the indexer that writes them and the server that reads them.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "internal/common/json_writer.hpp"

namespace wardmere::catalog {

// One likely item of a room set.
struct Loot {
  std::string Item;
  std::string Category;
  double Score = 0;
  std::string Level;
  bool operator==(const Loot&) const = default;
};

// One map point of interest as the file holds it: a building level, or one shop of it.
struct POI {
  std::string ID;
  std::string Name;
  std::string Category;
  std::string Subtype;
  double X = 0;
  double Y = 0;
  int Z = 0;
  std::string Source;
  std::vector<std::string> Rooms;
  std::vector<catalog::Loot> Loot;  // left out of the file when empty
  std::string LootKey;            // left out of the file when empty
  std::array<double, 4> Bounds{};  // min x, min y, max x, max y
};

// The run's description; written as a JSON object with its keys sorted.
struct CatalogMetadata {
  std::int64_t Build = 0;
  std::string Source;
  std::string IndexedAt;
  bool InventoryInspected = false;
  std::int64_t FormatVersion = 2;
  std::int64_t PoisWithLoot = 0;
  std::vector<std::string> Warnings;
  std::int64_t LootLists = 0;
  std::int64_t LootRooms = 0;
  std::map<std::string, std::string> LootSources;
  std::int64_t HeaderFiles = 0;
};

// Loot-table key → positions in the loot entries.
using LootTables = std::map<std::string, std::vector<std::int64_t>, std::less<>>;

// The whole catalog file.
struct CatalogFile {
  std::vector<POI> POIs;
  CatalogMetadata Metadata;
  catalog::LootTables LootTables;  // left out when empty
  std::vector<catalog::Loot> LootEntries;                          // left out when empty
};

// The largest catalog file the server loads; a larger one is refused before
// its text and tree can exhaust memory (a whole map with every loot list
// makes about 143 MB).
inline constexpr std::size_t CatalogLimitBytes = std::size_t{256} << 20;

// The warning for a catalog text of `bytes` that the server would refuse;
// nothing when it fits.
std::optional<std::string> catalogSizeWarning(std::size_t bytes);

// The counts written beside the catalog.
struct Summary {
  std::int64_t poiCount = 0;
  std::int64_t poisWithLoot = 0;
  std::int64_t warningCount = 0;
  std::int64_t lootLists = 0;
  std::int64_t lootRooms = 0;
};

// Puts the POIs in ascending byte order of their IDs (ties keep their order).
// Sorts positions and moves each record once: POIs are large to move.
void sortById(std::vector<POI>& pois);

void writeJson(JsonWriter& writer, const Loot& loot);
void writeJson(JsonWriter& writer, const POI& poi);
void writeJson(JsonWriter& writer, const CatalogMetadata& metadata);
void writeJson(JsonWriter& writer, const CatalogFile& catalog);
// The "lootTables" object: each key with its positions.
void writeJson(JsonWriter& writer, const LootTables& tables);
void writePositions(JsonWriter& writer, const std::vector<std::int64_t>& positions);
void writeJson(JsonWriter& writer, const Summary& summary);

}  // namespace wardmere::catalog
