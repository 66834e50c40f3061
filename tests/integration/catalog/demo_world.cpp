// The demo world of scripts/make-demo-catalog.sh, and the catalog tests' map.
//
//   demo_world headers <folder>            writes the cell headers of a small
//                                          town around (12000, 6800), build 42
//   demo_world inline-loot <in> <out>      rewrites a catalog with each POI's
//                                          loot table written into the POI
//
// The demo catalog is loaded as it stands (its POIs only, without loot
// tables), so its loot has to travel inside the POIs.
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "internal/common/json_value.hpp"
#include "internal/common/fs.hpp"
#include "internal/common/json_read.hpp"
#include "internal/common/json_writer.hpp"
#include "tests/unit/world/header_builder.hpp"

namespace {

namespace js = boost::json;
using wardmere::testing::Header;
using wardmere::testing::HeaderRoom;

// Splits a world position in two: the quotient picks the header file, the remainder is the tile
// within it.
constexpr int cellSize = 256;  // build 42

// One rectangle of a building on floor z. Its x and y are offsets, so a building can be moved by
// changing its corner alone.
struct Room {
  const char* name;
  int z;
  int x, y, w, h;  // from the building's corner, in tiles
};

// The note only serves the error message. A building's place in the town list matters more: it
// fixes its number within its cell, which the ids in served_test.cpp rely on.
struct Building {
  const char* note;
  int x, y;  // world tiles; every room stays within the corner's cell
  std::vector<Room> rooms;
};

// Where the demo players walk (x 11590 to 12410, y 6510 to 7090), with the
// demo safehouse's house at its corner (11880, 6660).
const std::vector<Building> town = {
    {"riverside refuge, two floors", 11885, 6665,
     {{"livingroom", 0, 0, 0, 8, 6}, {"kitchen", 0, 8, 0, 5, 6}, {"bathroom", 0, 0, 6, 4, 4}, {"bedroom", 1, 0, 0, 6, 5},
      {"bedroom", 1, 6, 0, 6, 5}, {"bathroom", 1, 0, 5, 4, 4}}},
    {"police station", 11960, 6740, {{"police", 0, 0, 0, 14, 10}, {"policestorage", 0, 14, 0, 5, 10}, {"office", 0, 0, 10, 8, 6}}},
    {"pharmacy", 11800, 6700, {{"pharmacy", 0, 0, 0, 10, 8}, {"pharmacystorage", 0, 10, 0, 4, 8}}},
    {"grocery", 11830, 6800, {{"grocery", 0, 0, 0, 16, 12}, {"grocerystorage", 0, 16, 0, 5, 12}}},
    {"strip mall: gun store, clothes, a hall", 11900, 6840,
     {{"gunstore", 0, 0, 0, 9, 8}, {"gunstorestorage", 0, 0, 8, 9, 3}, {"clothesstore", 0, 9, 0, 9, 8}, {"hall", 0, 18, 0, 4, 11}}},
    {"bar", 11990, 6870, {{"bar", 0, 0, 0, 10, 8}, {"kitchen", 0, 10, 0, 4, 8}, {"bathroom", 0, 0, 8, 4, 3}}},
    {"clinic", 12050, 6700, {{"medical", 0, 0, 0, 14, 10}, {"medicalstorage", 0, 14, 0, 4, 10}, {"office", 0, 0, 10, 6, 5}}},
    {"school", 12120, 6760, {{"classroom", 0, 0, 0, 10, 8}, {"classroom", 0, 10, 0, 10, 8}, {"office", 0, 0, 8, 6, 5}}},
    {"gas station", 12200, 6690, {{"gasstore", 0, 0, 0, 8, 6}, {"gasstorestorage", 0, 8, 0, 3, 6}}},
    {"mechanic", 12230, 6800, {{"mechanic", 0, 0, 0, 12, 10}, {"garage", 0, 12, 0, 8, 10}}},
    {"diner", 12060, 6850, {{"restaurant", 0, 0, 0, 10, 8}, {"kitchen", 0, 10, 0, 5, 8}}},
    {"house", 12150, 6880, {{"bedroom", 0, 0, 0, 5, 5}, {"kitchen", 0, 5, 0, 5, 5}, {"bathroom", 0, 0, 5, 3, 3}}},
    {"fire station", 11900, 6560, {{"firestation", 0, 0, 0, 14, 10}, {"garage", 0, 14, 0, 10, 10}}},
    {"house", 11800, 6600, {{"bedroom", 0, 0, 0, 5, 5}, {"kitchen", 0, 5, 0, 5, 5}}},
    {"house", 11980, 6600, {{"bedroom", 0, 0, 0, 5, 5}, {"livingroom", 0, 5, 0, 6, 5}, {"bathroom", 0, 0, 5, 3, 3}}},
    {"library", 11850, 6500, {{"library", 0, 0, 0, 14, 10}}},
    {"warehouse", 12100, 6500, {{"warehouse", 0, 0, 0, 24, 16}}},
    {"hardware store", 12200, 6580, {{"toolstore", 0, 0, 0, 10, 8}, {"toolstorestorage", 0, 10, 0, 4, 8}}},
    {"motel", 12050, 6600, {{"motelroom", 0, 0, 0, 5, 5}, {"motelroom", 0, 5, 0, 5, 5}, {"motelroom", 0, 10, 0, 5, 5}}},
    {"farm", 11600, 6750, {{"barn", 0, 0, 0, 16, 12}, {"farmstorage", 0, 16, 0, 5, 12}}},
    {"garden centre", 11700, 6850, {{"gardenstore", 0, 0, 0, 12, 8}}},
    {"house", 11650, 6700, {{"bedroom", 0, 0, 0, 5, 5}, {"kitchen", 0, 5, 0, 5, 5}, {"bathroom", 0, 0, 5, 3, 3}}},
    {"church", 11560, 6880, {{"church", 0, 0, 0, 10, 16}}},
    {"army checkpoint", 12350, 6780, {{"army", 0, 0, 0, 10, 6}, {"armystorage", 0, 10, 0, 4, 6}}},
    {"house", 12300, 6700, {{"bedroom", 0, 0, 0, 5, 5}, {"kitchen", 0, 5, 0, 5, 5}}},
    {"sports shop", 12400, 6850, {{"sportstore", 0, 0, 0, 10, 8}, {"sportstorestorage", 0, 10, 0, 3, 8}}},
    {"camping shop", 12440, 6720, {{"camping", 0, 0, 0, 8, 8}}},
    {"factory", 11850, 6950, {{"factory", 0, 0, 0, 20, 14}, {"office", 0, 20, 0, 5, 6}}},
    {"bookstore", 11950, 6930, {{"bookstore", 0, 0, 0, 9, 7}}},
    {"house", 11800, 7050, {{"bedroom", 0, 0, 0, 5, 5}, {"kitchen", 0, 5, 0, 5, 5}, {"bathroom", 0, 0, 5, 3, 3}, {"livingroom", 0, 3, 5, 7, 4}}},
    {"town hall", 11950, 7020, {{"office", 0, 0, 0, 8, 8}, {"office", 0, 8, 0, 8, 8}}},
    {"supermarket", 12100, 6950, {{"supermarket", 0, 0, 0, 20, 14}, {"grocerystorage", 0, 20, 0, 5, 14}}},
    {"cinema", 12200, 6990, {{"cinema", 0, 0, 0, 14, 12}}},
    {"furniture store", 12060, 7050, {{"furniturestore", 0, 0, 0, 14, 10}}},
    {"house", 12250, 7080, {{"bedroom", 0, 0, 0, 5, 5}, {"kitchen", 0, 5, 0, 5, 5}}},
    {"hunting cabin", 11600, 6550, {{"hunting", 0, 0, 0, 6, 5}, {"huntingstorage", 0, 6, 0, 3, 5}}},
    {"gun store's shed", 12350, 7000, {{"gunstorestorage", 0, 0, 0, 5, 4}}},
    {"doctor's office", 11650, 7000, {{"clinic", 0, 0, 0, 8, 6}}},
    {"roadhouse", 12450, 6550, {{"bar", 0, 0, 0, 10, 8}, {"bathroom", 0, 10, 0, 3, 3}}},
};

// Rounds down, where plain division would round towards zero. With by 256, -1 gives -((1 + 255) /
// 256) = -1 and -257 gives -(512 / 256) = -2, while 255 gives 0. It needs a positive by.
int floorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

// Collects the whole town into one Header per cell first and writes files afterwards, so a room
// that does not fit ends the run with 1 before anything is on disk. The pharmacy at (11800, 6700)
// goes to cell (46, 26), since 46 * 256 = 11776 and 26 * 256 = 6656, and its corner there is (24,
// 44).
int writeHeaders(const std::filesystem::path& folder) {
  std::map<std::pair<int, int>, Header> cells;
  for (const Building& building : town) {
    const int cellX = floorDiv(building.x, cellSize);
    const int cellY = floorDiv(building.y, cellSize);
    // The first building of a cell creates its Header here; later ones find the same one and add
    // to it.
    Header& header = cells[{cellX, cellY}];
    header.version = 1;
    header.magic = true;
    // Positions in the cell's shared room list, not in the building's own, because rooms of
    // several buildings stand there one after another.
    std::vector<std::int32_t> references;
    for (const Room& room : building.rooms) {
      const int x = building.x - cellX * cellSize + room.x;
      const int y = building.y - cellY * cellSize + room.y;
      // The far edge is exclusive, so a room may end exactly at 256. The church at y 6880 starts
      // at 6880 - 6656 = 224 in its cell and, 16 tiles deep, ends at 240.
      if (x + room.w > cellSize || y + room.h > cellSize) {
        std::fprintf(stderr, "%s: room %s leaves its cell\n", building.note, room.name);
        return 1;
      }
      // Has to come before the push: the size now is the position the room is about to take. The
      // two buildings ahead of the pharmacy bring 6 and 3 rooms, so its own become 9 and 10.
      references.push_back(static_cast<std::int32_t>(header.rooms.size()));
      header.rooms.push_back(HeaderRoom{room.name, room.z, {{x, y, room.w, room.h}}, 0});
    }
    // The building's number in the cell is its position here: the pharmacy is the third in cell
    // (46, 26) and gets 2, as in the id demo:46:26:2:0.
    header.buildings.push_back(std::move(references));
  }
  std::filesystem::create_directories(folder);
  for (const auto& [cell, header] : cells) {
    // The cell's numbers appear only in the name, such as 48_26.lotheader, which the served
    // catalog test deletes to make that cell vanish.
    const auto path = folder / (std::to_string(cell.first) + "_" + std::to_string(cell.second) + ".lotheader");
    std::ofstream(path, std::ios::binary) << wardmere::testing::buildHeader(header);
  }
  return 0;
}

// Edits the parsed catalog in place and writes it out whole. Members it does not know are kept. A
// catalog without loot tables passes through as long as no POI has a lootKey.
int inlineLoot(const std::string& input, const std::string& output) {
  std::ifstream in(input, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto parsed = wardmere::json::parseOne(text);
  if (!parsed || !parsed->is_object()) {
    std::fprintf(stderr, "%s: not a catalog\n", input.c_str());
    return 1;
  }
  // A reference into the parsed value, so the changes made through it are what gets written at the
  // end.
  js::object& catalog = parsed->get_object();
  const js::array noEntries;
  const js::object noTables;
  const js::array& entries = catalog.contains("lootEntries") ? catalog.at("lootEntries").as_array() : noEntries;
  const js::object& tables = catalog.contains("lootTables") ? catalog.at("lootTables").as_object() : noTables;

  js::array pois;
  for (const js::value& poi : catalog.at("pois").as_array()) {
    js::object rewritten;
    // Copies member by member so that the order survives: loot lands exactly where lootKey stood,
    // and the tool's test compares the output text in full.
    for (const auto& member : poi.as_object()) {
      if (member.key() != "lootKey") {
        rewritten.emplace(member.key(), member.value());
        continue;
      }
      js::array loot;
      // A table holds positions in the shared entry list, and its order becomes the loot order:
      // [1, 0] puts entry 1 first. An unknown key or a position past the end throws, which stops
      // the run before any output is written.
      for (const js::value& position : tables.at(member.value().as_string()).as_array()) {
        loot.push_back(entries.at(static_cast<std::size_t>(position.as_int64())));
      }
      rewritten.emplace("loot", std::move(loot));
    }
    pois.push_back(std::move(rewritten));
  }
  // Only after the loop, which still walks the old array. Assigning to the existing member keeps
  // its place in the object.
  catalog["pois"] = std::move(pois);
  // The references to tables and entries are dead from here on. Erasing moves the object's last
  // member into the gap, so the order of the rest holds when these two stand last: pois, metadata,
  // lootTables, lootEntries shrinks to pois, metadata, lootEntries and then to pois, metadata.
  catalog.erase("lootTables");
  catalog.erase("lootEntries");

  std::string out;
  wardmere::JsonWriter writer(out);
  wardmere::json::writeJsonValue(writer, *parsed);
  out.push_back('\n');
  if (auto written = wardmere::fs::writeFileAtomic(output, out, "demo-catalog-*.json"); !written) {
    std::fprintf(stderr, "%s\n", written.error().text().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Exits with 0 on success, 1 when the chosen command reports a failure and 2 when the arguments
// match neither form; a missing or extra argument counts as no match.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 2 && arguments[0] == "headers") return writeHeaders(arguments[1]);
  if (arguments.size() == 3 && arguments[0] == "inline-loot") return inlineLoot(arguments[1], arguments[2]);
  std::fprintf(stderr, "usage: demo_world headers <folder> | demo_world inline-loot <catalog> <output>\n");
  return 2;
}
