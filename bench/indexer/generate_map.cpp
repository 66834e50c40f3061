// Writes a synthetic map shaped like a town map: cell headers with 30-150
// buildings, 1-12 rooms per building, 1-3 rectangles per room and a string
// table of 200 tile names. The same arguments always give the same bytes.
//
//   indexer_bench_map <folder> [cells=3000] [version=1]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/indexer/town_rooms.hpp"
#include "tests/unit/world/header_builder.hpp"

namespace {

using wardmere::testing::Header;
using wardmere::testing::HeaderRoom;

using wardmere::bench::townRoomNames;

// Builds one cell's header in memory. The draws come from the caller's engine, so each cell
// continues the sequence where the last one stopped, and adding, removing or moving a pick changes
// everything generated after it.
Header cell(std::mt19937& random, std::int32_t version) {
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const int cellSize = version == 0 ? 300 : 256;
  Header header;
  header.version = version;
  header.magic = version == 1;
  for (int index = 0; index < 200; ++index) {
    header.strings.push_back("walls_exterior_house_" + std::to_string(index / 16) + "_" + std::to_string(index));
  }
  const int buildings = pick(30, 150);
  for (int building = 0; building < buildings; ++building) {
    const int floors = pick(1, 3);
    // The 24 leaves room for the largest rectangle offset and size: in a 256 cell the origin is at
    // most 232, and 232 + 16 + 8 = 256 still ends on the cell's edge.
    const int originX = pick(0, cellSize - 24);
    const int originY = pick(0, cellSize - 24);
    std::vector<std::int32_t> references;
    const int rooms = pick(1, 12);
    for (int index = 0; index < rooms; ++index) {
      HeaderRoom room;
      room.name = townRoomNames[static_cast<std::size_t>(pick(0, static_cast<int>(townRoomNames.size()) - 1))];
      room.z = pick(0, floors - 1);
      const int rects = pick(1, 3);
      for (int r = 0; r < rects; ++r) {
        // The braces fix the order of the four draws from left to right; as plain function
        // arguments their order would be unspecified.
        room.rects.push_back({originX + pick(0, 16), originY + pick(0, 16), pick(1, 8), pick(1, 8)});
      }
      room.objects = pick(0, 3);
      // Taken before the push, so it is the position the new room is about to get, counted over
      // the whole cell and not per building.
      references.push_back(static_cast<std::int32_t>(header.rooms.size()));
      header.rooms.push_back(std::move(room));
    }
    header.buildings.push_back(std::move(references));
  }
  return header;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s <folder> [cells=3000] [version=1]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Muldraugh, KY";
  const int cells = argc > 2 ? std::atoi(argv[2]) : 3000;
  const std::int32_t version = argc > 3 ? std::atoi(argv[3]) : 1;
  std::filesystem::create_directories(folder);
  std::mt19937 random(20261215);
  constexpr int columns = 60;
  for (int index = 0; index < cells; ++index) {
    // Cells fill rows of 60: index 61 becomes 21_21.lotheader, and the default 3000 run from 20_20
    // to 79_69.
    const std::string name = std::to_string(20 + index % columns) + "_" + std::to_string(20 + index / columns) + ".lotheader";
    std::ofstream(folder / name, std::ios::binary) << wardmere::testing::buildHeader(cell(random, version));
  }
  return 0;
}
