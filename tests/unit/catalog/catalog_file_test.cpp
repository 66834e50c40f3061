// The catalog and summary encodings, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "internal/common/json_writer.hpp"
#include "internal/catalog/records.hpp"

namespace wardmere::catalog {
namespace {

// Builds small catalogs and summaries in memory, encodes them through JsonWriter and compares the
// whole output string, so a change in member order, number format or escaping fails a test. This
// helper picks the writeJson overload for the value's type and returns the text it wrote. The
// sorting and size-warning tests call their functions directly, without encoding anything.
template <typename Value>
std::string encode(const Value& value) {
  std::string out;
  JsonWriter writer(out);
  writeJson(writer, value);
  return out;
}

// The values are chosen to exercise the encoder: whole and fractional numbers, a negative level,
// characters that get escaped, and the byte 0xff, which is not valid UTF-8. Tests that need other
// rooms or loot change their own copy.
catalog::POI samplePOI() {
  catalog::POI poi;
  poi.ID = "vanilla:1:2:0:0";
  poi.Name = "Residence";
  poi.Category = "Residential";
  poi.Subtype = "Residence";
  poi.X = 3600.5;
  poi.Y = 3600;
  poi.Z = -1;
  poi.Source = "vanilla";
  poi.Rooms = {"bar & <grill>", "bed\xffroom"};
  poi.Bounds = {3600, 3599, 3601, 3601.25};
  return poi;
}

// Absent loot is treated in two ways. The members lootKey, loot, lootTables and lootEntries
// disappear, while the metadata still writes its loot counts as 0 and its empty collections as {}
// and [].
TEST(CatalogEncoding, WithoutLootTheLootMembersAreLeftOut) {
  catalog::CatalogFile catalog;
  catalog.POIs = {samplePOI()};
  catalog.Metadata.Build = 42;
  catalog.Metadata.Source = "vanilla";
  catalog.Metadata.IndexedAt = "2026-12-15T04:49:15Z";
  catalog.Metadata.HeaderFiles = 3;
  EXPECT_EQ(encode(catalog),
            R"({"pois":[{"id":"vanilla:1:2:0:0","name":"Residence","category":"Residential","subtype":"Residence",)"
            R"("x":3600.5,"y":3600,"z":-1,"source":"vanilla","rooms":["bar \u0026 \u003cgrill\u003e","bed\ufffdroom"],)"
            R"("bounds":[3600,3599,3601,3601.25]}],)"
            R"("metadata":{"build":42,"formatVersion":2,"headerFiles":3,"indexedAt":"2026-12-15T04:49:15Z",)"
            R"("inventoryInspected":false,"lootLists":0,"lootRooms":0,"lootSources":{},"poisWithLoot":0,)"
            R"("source":"vanilla","warnings":[]}})");
}

// One place refers to its loot by key and the other carries it inline. Either member must appear
// between rooms and bounds, and only on the place that has it.
TEST(CatalogEncoding, LootMembersWhenPresent) {
  catalog::CatalogFile catalog;
  catalog::POI withKey = samplePOI();
  withKey.Rooms = {"kitchen"};
  withKey.LootKey = "ab12";
  catalog::POI inline_ = samplePOI();
  inline_.ID = "x";
  inline_.Rooms = {"shed"};
  inline_.Loot = {{"Base.Axe", "Tools", 12.5, "Low"}};
  catalog.POIs = {withKey, inline_};
  catalog.Metadata.Build = 41;
  catalog.Metadata.Source = "mod";
  catalog.Metadata.IndexedAt = "2026-01-02T03:04:05Z";
  catalog.Metadata.PoisWithLoot = 2;
  catalog.Metadata.Warnings = {"a.lua: bad", "no <loot>"};
  catalog.Metadata.LootLists = 1;
  catalog.Metadata.LootRooms = 1;
  // Given in reverse on purpose: the output lists the keys in sorted order, list: before room:.
  // The loot tables below do the same, 00ff before ab12.
  catalog.Metadata.LootSources = {{"room:kitchen", "mod/b.lua"}, {"list:KitchenCounter", "mod/a.lua"}};
  catalog.Metadata.HeaderFiles = 1;
  // The numbers inside a table keep their order, so 1, 0 is not sorted, and an empty table is
  // written as [] instead of being left out.
  catalog.LootTables = {{"ab12", {1, 0}}, {"00ff", {}}};
  catalog.LootEntries = {{"Base.Axe", "Tools", 12.5, "Low"}, {"Base.Bag_Schoolbag", "Bags & containers", 100, "Very High"}};
  EXPECT_EQ(encode(catalog),
            R"({"pois":[{"id":"vanilla:1:2:0:0","name":"Residence","category":"Residential","subtype":"Residence",)"
            R"("x":3600.5,"y":3600,"z":-1,"source":"vanilla","rooms":["kitchen"],"lootKey":"ab12",)"
            R"("bounds":[3600,3599,3601,3601.25]},)"
            R"({"id":"x","name":"Residence","category":"Residential","subtype":"Residence",)"
            R"("x":3600.5,"y":3600,"z":-1,"source":"vanilla","rooms":["shed"],)"
            R"("loot":[{"item":"Base.Axe","category":"Tools","score":12.5,"level":"Low"}],)"
            R"("bounds":[3600,3599,3601,3601.25]}],)"
            R"("metadata":{"build":41,"formatVersion":2,"headerFiles":1,"indexedAt":"2026-01-02T03:04:05Z",)"
            R"("inventoryInspected":false,"lootLists":1,"lootRooms":1,)"
            R"("lootSources":{"list:KitchenCounter":"mod/a.lua","room:kitchen":"mod/b.lua"},"poisWithLoot":2,)"
            R"("source":"mod","warnings":["a.lua: bad","no \u003cloot\u003e"]},)"
            R"("lootTables":{"00ff":[],"ab12":[1,0]},)"
            R"("lootEntries":[{"item":"Base.Axe","category":"Tools","score":12.5,"level":"Low"},)"
            R"({"item":"Base.Bag_Schoolbag","category":"Bags \u0026 containers","score":100,"level":"Very High"}]})");
}

TEST(SortById, ByteOrderAndTiesKeepTheirOrder) {
  // Bytes decide the order: the empty id comes first, Z (0x5a) before a (0x61), and vanilla/
  // before vanilla: because / is 0x2f and : is 0x3a.
  const std::vector<std::string> ids = {"vanilla:1", "b", "vanilla/a:1", "Z", "b", "vanilla:0", "", "b", "a"};
  std::vector<catalog::POI> pois;
  for (std::size_t index = 0; index < ids.size(); ++index) {
    catalog::POI& poi = pois.emplace_back();
    poi.ID = ids[index];
    // The name records the starting position, so the three equal ids b must come out as 1, 4, 7.
    // An unstable sort could swap them unnoticed otherwise.
    poi.Name = std::to_string(index);
  }
  sortById(pois);
  std::vector<std::string> sorted;
  for (const catalog::POI& poi : pois) sorted.push_back(poi.ID + "#" + poi.Name);
  EXPECT_EQ(sorted, (std::vector<std::string>{"#6", "Z#3", "a#8", "b#1", "b#4", "b#7", "vanilla/a:1#2", "vanilla:0#5",
                                              "vanilla:1#0"}));
}

TEST(CatalogEncoding, Summary) {
  // The fields are set in a different order from the output, whose keys are alphabetical.
  const Summary summary{.poiCount = 12, .poisWithLoot = 4, .warningCount = 3, .lootLists = 7, .lootRooms = 9};
  EXPECT_EQ(encode(summary), R"({"lootLists":7,"lootRooms":9,"poiCount":12,"poisWithLoot":4,"warningCount":3})");
}

TEST(CatalogSize, WarnsOnlyAboveWhatTheServerLoads) {
  // Pins the constant to 256 * 1024 * 1024, since the message expected below spells out the
  // numbers.
  EXPECT_EQ(CatalogLimitBytes, std::size_t{268435456});
  EXPECT_EQ(catalogSizeWarning(CatalogLimitBytes), std::nullopt);
  EXPECT_EQ(catalogSizeWarning(0), std::nullopt);
  // One byte over still rounds to 256.0 MiB, the same figure as the limit, so only the byte counts
  // in the text show the difference.
  EXPECT_EQ(catalogSizeWarning(CatalogLimitBytes + 1),
            "the catalog is 256.0 MiB (268435457 bytes), more than the 256 MiB (268435456 bytes) the server loads: the "
            "server refuses it and keeps the catalog it has; index fewer map folders (-map) or leave out -loot");
  EXPECT_TRUE(catalogSizeWarning(std::size_t{300} << 20)->starts_with("the catalog is 300.0 MiB (314572800 bytes),"));
}

}  // namespace
}  // namespace wardmere::catalog
