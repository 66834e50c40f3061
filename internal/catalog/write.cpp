// Writes the catalog file's records as JSON, and the size warning for a file the server would refuse.
#include "internal/catalog/records.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include <fmt/format.h>

namespace wardmere::catalog {

// Exactly 268435456 bytes still fits; the warning starts at one byte more.
std::optional<std::string> catalogSizeWarning(std::size_t bytes) {
  if (bytes <= CatalogLimitBytes) return std::nullopt;
  constexpr double mebibyte = 1 << 20;
  // The exact byte counts stand beside the rounded figure because a text just over the limit would
  // read as 256.0 MiB. 300000000 bytes come out as 286.1 MiB.
  return fmt::format(
      "the catalog is {:.1f} MiB ({} bytes), more than the {} MiB ({} bytes) the server loads: the server refuses it "
      "and keeps the catalog it has; index fewer map folders (-map) or leave out -loot",
      static_cast<double>(bytes) / mebibyte, bytes, CatalogLimitBytes >> 20, CatalogLimitBytes);
}

// Sorts a list of positions first, then follows its cycles to move the records in place. With IDs
// c, a, b the order becomes 1, 2, 0: c is held, a moves to slot 0, b to slot 1, and c lands in
// slot 2.
void sortById(std::vector<POI>& pois) {
  std::vector<std::size_t> order(pois.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The projection returns a reference, so comparing does not copy ID strings. The sort must be
  // stable for equal IDs to keep their order.
  std::ranges::stable_sort(order, {}, [&](std::size_t index) -> const std::string& { return pois[index].ID; });
  // Apply the permutation cycle by cycle: slot `start` receives order[start].
  for (std::size_t start = 0; start < pois.size(); ++start) {
    // The slot already holds its record, or an earlier cycle filled it and marked it by setting
    // order[slot] to slot.
    if (order[start] == start) continue;
    POI held = std::move(pois[start]);
    std::size_t slot = start;
    while (order[slot] != start) {
      // Read the source position before order[slot] is overwritten below; the cycle could not be
      // followed afterwards.
      const std::size_t from = order[slot];
      pois[slot] = std::move(pois[from]);
      order[slot] = slot;
      slot = from;
    }
    // The last slot of the cycle wants the record that was lifted out of `start`, whose place has
    // been overwritten by now.
    pois[slot] = std::move(held);
    order[slot] = slot;
  }
}

namespace {

// An empty vector gives an empty array, so "rooms" and "warnings" are present in the file even
// with nothing in them.
void writeStrings(JsonWriter& writer, const std::vector<std::string>& values) {
  writer.beginArray();
  for (const std::string& value : values) writer.string(value);
  writer.endArray();
}

void writeLootList(JsonWriter& writer, const std::vector<Loot>& entries) {
  writer.beginArray();
  for (const Loot& loot : entries) writeJson(writer, loot);
  writer.endArray();
}

}  // namespace

void writeJson(JsonWriter& writer, const Loot& loot) {
  writer.beginObject();
  writer.key("item").string(loot.Item);
  writer.key("category").string(loot.Category);
  writer.key("score").number(loot.Score);
  writer.key("level").string(loot.Level);
  writer.endObject();
}

void writeJson(JsonWriter& writer, const POI& poi) {
  writer.beginObject();
  writer.key("id").string(poi.ID);
  writer.key("name").string(poi.Name);
  writer.key("category").string(poi.Category);
  writer.key("subtype").string(poi.Subtype);
  writer.key("x").number(poi.X);
  writer.key("y").number(poi.Y);
  writer.key("z").integer(poi.Z);
  writer.key("source").string(poi.Source);
  writer.key("rooms");
  writeStrings(writer, poi.Rooms);
  // A reader that keeps the target's value for an absent key gets the empty list back when it
  // starts from a fresh POI. "lootKey" below works the same way, and the two are tested
  // separately.
  if (!poi.Loot.empty()) {
    writer.key("loot");
    writeLootList(writer, poi.Loot);
  }
  if (!poi.LootKey.empty()) writer.key("lootKey").string(poi.LootKey);
  // Four numbers without keys: their order, min x, min y, max x, max y, is the format.
  writer.key("bounds").beginArray();
  for (const double bound : poi.Bounds) writer.number(bound);
  writer.endArray();
  writer.endObject();
}

// Keys in ascending byte order, as every map the catalog holds.
void writeJson(JsonWriter& writer, const CatalogMetadata& metadata) {
  // The sorted order is kept by hand here and differs from the struct's field order, so a new key
  // has to be put at its sorted place.
  writer.beginObject();
  writer.key("build").integer(metadata.Build);
  writer.key("formatVersion").integer(metadata.FormatVersion);
  writer.key("headerFiles").integer(metadata.HeaderFiles);
  writer.key("indexedAt").string(metadata.IndexedAt);
  writer.key("inventoryInspected").boolean(metadata.InventoryInspected);
  writer.key("lootLists").integer(metadata.LootLists);
  writer.key("lootRooms").integer(metadata.LootRooms);
  writer.key("lootSources").beginObject();
  // The std::map iterates in ascending key order, which keeps the nested object sorted as well.
  for (const auto& [key, source] : metadata.LootSources) writer.key(key).string(source);
  writer.endObject();
  writer.key("poisWithLoot").integer(metadata.PoisWithLoot);
  writer.key("source").string(metadata.Source);
  writer.key("warnings");
  writeStrings(writer, metadata.Warnings);
  writer.endObject();
}

void writePositions(JsonWriter& writer, const std::vector<std::int64_t>& positions) {
  writer.beginArray();
  for (const std::int64_t position : positions) writer.integer(position);
  writer.endArray();
}

// Keys come out sorted because LootTables is an ordered map; a key with no positions is still
// written, with an empty array.
void writeJson(JsonWriter& writer, const LootTables& tables) {
  writer.beginObject();
  for (const auto& [key, positions] : tables) {
    writer.key(key);
    writePositions(writer, positions);
  }
  writer.endObject();
}

// "pois" and "metadata" are written even when empty, while the two loot members are left out
// independently of each other.
void writeJson(JsonWriter& writer, const CatalogFile& catalog) {
  writer.beginObject();
  writer.key("pois").beginArray();
  // Records are written in the order they have; sorting is up to the caller, through sortById
  // before this call.
  for (const POI& poi : catalog.POIs) writeJson(writer, poi);
  writer.endArray();
  writer.key("metadata");
  writeJson(writer, catalog.Metadata);
  if (!catalog.LootTables.empty()) {
    writer.key("lootTables");
    writeJson(writer, catalog.LootTables);
  }
  if (!catalog.LootEntries.empty()) {
    writer.key("lootEntries");
    // The numbers in "lootTables" are positions in this array, so entries must be written in
    // vector order with none skipped or regrouped.
    writeLootList(writer, catalog.LootEntries);
  }
  writer.endObject();
}

void writeJson(JsonWriter& writer, const Summary& summary) {
  writer.beginObject();
  writer.key("lootLists").integer(summary.lootLists);
  writer.key("lootRooms").integer(summary.lootRooms);
  writer.key("poiCount").integer(summary.poiCount);
  writer.key("poisWithLoot").integer(summary.poisWithLoot);
  writer.key("warningCount").integer(summary.warningCount);
  writer.endObject();
}

}  // namespace wardmere::catalog
