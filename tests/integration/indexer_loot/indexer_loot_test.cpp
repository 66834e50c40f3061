// Integration test: the real indexer's loot tables from a loot folder built in the test.
// The real indexer binary with -loot: a header tree and a loot folder built in
// the test give the catalog's loot tables, entries, keys, counts and sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "tests/support/process.hpp"
#include "tests/unit/world/header_builder.hpp"

namespace wardmere::testing {
namespace {

namespace stdfs = std::filesystem;
namespace json = boost::json;

ProcessResult runIndexer(const std::string& folder, std::vector<std::string> arguments) {
  ProcessOptions options;
  options.arguments = std::move(arguments);
  options.workingDirectory = folder;
  return runProcess(programPath("indexer"), options);
}

// The SHA-256 of the lower-cased room names, sorted and joined by zero bytes
// (worked out with sha256sum).
const std::string bedroomKitchen = "9cb8e759df8b40d1810e155585253410e8e73f0235be1457268d0525296a354e";
const std::string bedroom = "a05e6feb79c854166f6c73783754dc0111ee87edd58bca22a77c3a8721fa729c";
const std::string office = "5cc3f82838ba7260203e4590ce03d00e1663d41f6a5167144f5c95d6be2166a0";
// In byte order the four digests run garage (21), office (5c), bedroom with kitchen (9c), bedroom
// (a0). The first test's expected lootTables text depends on that order.
const std::string garage = "21b747de22dbb757fde3b699afe057849d4e6b49b63629e4c40e75dd479dd375";

const std::string noLootWarning =
    "No likely loot resolved for indexed buildings. Check lootRooms, lootLists and parser warnings; terrain "
    "rendering does not populate loot data.";

// Five buildings on level 0: kitchen and bedroom; bedroom; the same set as
// the first in another case and with a repeat; an office; a garage.
void writeMap(const stdfs::path& maps) {
  Header header;
  header.version = 1;
  // Buildings refer to rooms by their position in this list, so inserting a room means renumbering
  // the buildings. Rooms 3, 4 and 5 are kitchen, BEDROOM and bedroom, which reduce to the same set
  // as rooms 0 and 1 and must therefore get the same key.
  header.rooms = {
      {"Kitchen", 0, {{0, 0, 4, 4}}},  {"bedroom", 0, {{4, 0, 4, 4}}},  {"bedroom", 0, {{20, 0, 3, 3}}},
      {"kitchen", 0, {{40, 0, 4, 4}}}, {"BEDROOM", 0, {{44, 0, 2, 2}}}, {"bedroom", 0, {{46, 0, 2, 2}}},
      {"office", 0, {{60, 0, 5, 5}}},  {"garage", 0, {{80, 0, 6, 6}}},
  };
  header.buildings = {{0, 1}, {2}, {3, 4, 5}, {6}, {7}};
  writeTextFile(maps / "0_0.lotheader", buildHeader(header));
}

// Several files in walk order: rooms at depths 0 and 2, a procedural list
// table, a later file that replaces a shared table and a list, a table that
// fails, a reference without target, and files that are not read.
void writeLoot(const stdfs::path& loot) {
  // The kitchen counter names SharedCounter instead of holding items. The z_mod file later
  // replaces that table, and the expected catalog lists Fork and Spoon but no Knife, so the
  // reference has to resolve to the final value. Missing.table is defined nowhere and yields one
  // of the two expected warnings.
  writeTextFile(loot / "Distributions.lua", R"(-- rooms
SharedCounter = { rolls = 1, items = { "Base.Knife", 1 } }
local distributionTable = {
    kitchen = { counter = SharedCounter },
    bedroom = {
        wardrobe = {
            procedural = true,
            procList = {
                { name = "Clothes", min = 0, max = 2, weightChance = 100 },
                { name = "Books", weightChance = 300 },
            },
        },
        shelf = Missing.table,
    },
    Nested = { Deeper = { office = { desk = { rolls = 1, items = { "Base.Pen", 1 } } } } },
}
table.insert(Distributions, 1, distributionTable);
)");
  // The garage is the only room without loot in the other files, so reading this file or notes.lua
  // by mistake would show up as an axe in the garage's table, which is expected to be empty.
  writeTextFile(loot / "Distributions.lua.bak", R"(x = { garage = { c = { items = { "Base.Axe", 1 } } } })");
  writeTextFile(loot / "ProceduralDistributions.lua", R"(ProceduralDistributions = {};
ProceduralDistributions.list = {
    Clothes = { rolls = 4, items = { "Base.Socks", 5, "Base.Shirt", 15 } },
    Books = { rolls = 1, items = { "Base.Book", 1 } },
}
)");
  writeTextFile(loot / "notes.lua", R"(x = { garage = { c = { items = { "Base.Axe", 1 } } } })");
  // This file is read despite its subfolder and upper-case extension. Only Books is replaced, so
  // Clothes keeps its earlier contents, and the failing Broken table costs a warning without
  // losing the two tables before it.
  writeTextFile(loot / "z_mod" / "SuburbsDistributions.LUA", R"(
SharedCounter = { rolls = 2, items = { "Base.Fork", 10, "Base.Spoon", 30 } }
ProceduralDistributions.list.Books = { rolls = 2, items = { "Base.Book", 1, "Base.Magazine", 1 } }
Broken = { v = math.huge }
)");
}

// "id": "lootKey" for every POI, "-" when it has none.
std::vector<std::string> lootKeys(const json::value& catalog) {
  std::vector<std::string> out;
  for (const json::value& poi : catalog.at("pois").as_array()) {
    const json::object& fields = poi.as_object();
    // if_contains returns a null pointer for an absent key, which is a normal result here: a
    // building without loot has no lootKey.
    const json::value* key = fields.if_contains("lootKey");
    out.push_back(std::string(fields.at("id").as_string()) + " " +
                  (key != nullptr ? std::string(key->as_string()) : std::string("-")));
    // A building may refer to its loot only through the key; the entries themselves must not be
    // repeated inside it.
    EXPECT_FALSE(fields.contains("loot"));
  }
  return out;
}

TEST(IndexerLoot, ScoresTheRoomSetsOfAMap) {
  TempDir folder;
  const stdfs::path root(folder.path());
  writeMap(root / "maps");
  writeLoot(root / "lua" / "server" / "Items");

  const ProcessResult result = runIndexer(folder.path(), {"-input", "maps", "-loot", "lua/server/Items"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The two warnings belong in the catalog's metadata and in the count on standard output, so the
  // error stream stays empty.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "Indexed 5 POIs, 2 loot lists, 2 warnings -> data/catalog.json\n");

  // The raw text is checked first because key order, escapes and number format are part of the
  // expectation and would be lost by parsing. The scores follow 100 * (1 - exp(-n)), where n is
  // rolls times the item's share of the weights times the list's share. Spoon: 2 * 30/40 = 1.5
  // gives 77.69. Socks: 4 * 5/20 * 100/400 = 0.25 gives 22.12. Book: 2 * 1/2 * 300/400 = 0.75
  // gives 52.76.
  const std::string bytes = readTextFile(root / "data" / "catalog.json");
  // Keys in byte order; each room set's positions in its loot's order.
  EXPECT_NE(bytes.find(R"(,"lootTables":{")" + garage + R"(":[],")" + office + R"(":[6],")" + bedroomKitchen +
                       R"(":[0,1,2,3,4,5],")" + bedroom + R"(":[1,2,3,5]},)"),
            std::string::npos)
      << bytes;
  // Each distinct entry once, in order of first use.
  EXPECT_TRUE(bytes.ends_with(
      R"("lootEntries":[)"
      R"({"item":"Base.Spoon","category":"Cooking","score":77.69,"level":"High"},)"
      R"({"item":"Base.Book","category":"Books \u0026 maps","score":52.76,"level":"Medium"},)"
      R"({"item":"Base.Magazine","category":"Books \u0026 maps","score":52.76,"level":"Medium"},)"
      R"({"item":"Base.Shirt","category":"Clothing \u0026 protection","score":52.76,"level":"Medium"},)"
      R"({"item":"Base.Fork","category":"Cooking","score":39.35,"level":"Medium"},)"
      R"({"item":"Base.Socks","category":"Clothing \u0026 protection","score":22.12,"level":"Low"},)"
      R"({"item":"Base.Pen","category":"Stationery \u0026 household","score":63.21,"level":"High"}]})"
      "\n"))
      << bytes;

  const json::value catalog = json::parse(bytes);
  // Buildings 0 and 2 share one key although their rooms differ in case and number. The garage has
  // a table under its digest, but that table is empty, so its building gets no key.
  EXPECT_EQ(lootKeys(catalog), (std::vector<std::string>{
                                   "vanilla:0:0:0:0 " + bedroomKitchen,
                                   "vanilla:0:0:1:0 " + bedroom,
                                   "vanilla:0:0:2:0 " + bedroomKitchen,
                                   "vanilla:0:0:3:0 " + office,
                                   "vanilla:0:0:4:0 -",
                               }));
  const json::object& metadata = catalog.at("metadata").as_object();
  // Replacing Books does not count as another list, so Books and Clothes make two. The three rooms
  // are kitchen, bedroom and office, and four of the five buildings have loot.
  EXPECT_EQ(metadata.at("lootLists"), 2);
  EXPECT_EQ(metadata.at("lootRooms"), 3);
  EXPECT_EQ(metadata.at("poisWithLoot"), 4);
  EXPECT_EQ(metadata.at("headerFiles"), 1);
  // A replaced list is credited to the file that set it last, hence Books to the z_mod file,
  // without its subfolder. The kitchen stays with Distributions.lua, where the room is defined,
  // even though its counter's items come from elsewhere.
  EXPECT_EQ(metadata.at("lootSources"), json::parse(R"({
      "list:Books": "vanilla/SuburbsDistributions.LUA",
      "list:Clothes": "vanilla/ProceduralDistributions.lua",
      "room:bedroom": "vanilla/Distributions.lua",
      "room:kitchen": "vanilla/Distributions.lua",
      "room:office": "vanilla/Distributions.lua"})"));
  EXPECT_EQ(metadata.at("warnings"), json::parse(R"([
      "SuburbsDistributions.LUA: Broken: dynamic expression math",
      "vanilla/Distributions.lua:distributionTable.bedroom.shelf: unresolved static table Missing.table"])"));
  // The summary's name is the output path with .summary.json appended, and its counts must agree
  // with the metadata above.
  EXPECT_EQ(readTextFile(root / "data" / "catalog.json.summary.json"),
            R"({"lootLists":2,"lootRooms":3,"poiCount":5,"poisWithLoot":4,"warningCount":2})"
            "\n");
}

TEST(IndexerLoot, AFolderWithoutDistributionFiles) {
  TempDir folder;
  const stdfs::path root(folder.path());
  writeMap(root / "maps");
  // The folder exists but holds only a file whose name is not a distribution file's, so the run
  // has to succeed with nothing read. Its garage table would produce loot if it were.
  writeTextFile(root / "loot" / "notes.lua", R"(x = { garage = { c = { items = { "Base.Axe", 1 } } } })");

  const ProcessResult result =
      runIndexer(folder.path(), {"-input", "maps", "-loot", "loot", "-source", "mod", "-output", "out.json"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Indexed 5 POIs, 0 loot lists, 1 warnings -> out.json\n");
  const std::string bytes = readTextFile(root / "out.json");
  // With no loot at all the lootEntries key is left out entirely, not written as an empty list.
  EXPECT_EQ(bytes.find("lootEntries"), std::string::npos);
  const json::value catalog = json::parse(bytes);
  // The -source value replaces "vanilla" as the first part of each id.
  EXPECT_EQ(lootKeys(catalog), (std::vector<std::string>{"mod:0:0:0:0 -", "mod:0:0:1:0 -", "mod:0:0:2:0 -",
                                                         "mod:0:0:3:0 -", "mod:0:0:4:0 -"}));
  // The room sets come from the map, so all four digests are still present, each with an empty
  // list. Boost.JSON compares objects without regard to key order, so the order written here does
  // not matter.
  EXPECT_EQ(catalog.at("lootTables"), json::parse(R"({")" + bedroomKitchen + R"(":[],")" + bedroom + R"(":[],")" +
                                                  office + R"(":[],")" + garage + R"(":[]})"));
  const json::object& metadata = catalog.at("metadata").as_object();
  EXPECT_EQ(metadata.at("warnings"), json::array{json::string(noLootWarning)});
  EXPECT_EQ(metadata.at("lootSources"), json::object{});
  EXPECT_EQ(metadata.at("poisWithLoot"), 0);
}

TEST(IndexerLoot, AMissingLootFolderEndsTheRun) {
  TempDir folder;
  const stdfs::path root(folder.path());
  // The map is valid, which leaves the missing loot folder as the only reason for the run to fail.
  writeMap(root / "maps");
  const ProcessResult result = runIndexer(folder.path(), {"-input", "maps", "-loot", "nowhere"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "stat nowhere: no such file or directory\n");
  // data is where the default output goes, as the first test shows. Its absence proves that the
  // run stopped before writing a catalog, even one without loot.
  EXPECT_FALSE(stdfs::exists(root / "data"));
}

}  // namespace
}  // namespace wardmere::testing
