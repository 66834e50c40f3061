// Writes a synthetic town-shaped map for the indexer benchmark, the same bytes for the same arguments.
// Writes a synthetic map shaped like a town map: cell headers with 30-150
// buildings, 1-12 rooms per building, 1-3 rectangles per room and a string
// table of 200 tile names; with "lots", each cell's lotpack and chunkdata
// too (roads, a pond, grass, trees and the rooms over three levels). The same
// arguments always give the same bytes.
//
//   indexer_bench_map <folder> [cells=3000] [version=1] [lots]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/indexer/cell_squares.hpp"
#include "bench/indexer/town_rooms.hpp"
#include "tests/unit/world/header_builder.hpp"
#include "tests/unit/world/lot_builder.hpp"

namespace {

using wardmere::testing::Header;
using wardmere::testing::HeaderRoom;

using wardmere::bench::townRoomNames;

Header cell(std::mt19937& random, std::int32_t version, bool lots) {
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const int cellSize = version == 0 ? 300 : 256;
  Header header;
  header.version = version;
  header.magic = version == 1;
  for (int index = 0; index < 200; ++index) {
    header.strings.push_back("walls_exterior_house_" + std::to_string(index / 16) + "_" + std::to_string(index));
  }
  if (lots) {
    std::ranges::copy(wardmere::bench::mapTileNames, header.strings.begin());
    header.levels = {version == 0 ? 10 : 8, wardmere::bench::CellSquares::levels, 0,
                     wardmere::bench::CellSquares::levels - 1};
  }
  const int buildings = pick(30, 150);
  for (int building = 0; building < buildings; ++building) {
    const int floors = pick(1, 3);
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
        room.rects.push_back({originX + pick(0, 16), originY + pick(0, 16), pick(1, 8), pick(1, 8)});
      }
      room.objects = pick(0, 3);
      references.push_back(static_cast<std::int32_t>(header.rooms.size()));
      header.rooms.push_back(std::move(room));
    }
    header.buildings.push_back(std::move(references));
  }
  return header;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: %s <folder> [cells=3000] [version=1] [lots]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Muldraugh, KY";
  const int cells = argc > 2 ? std::atoi(argv[2]) : 3000;
  const std::int32_t version = argc > 3 ? std::atoi(argv[3]) : 1;
  const bool lots = argc > 4 && std::string_view(argv[4]) == "lots";
  const std::int64_t build = version == 0 ? 41 : 42;
  std::filesystem::create_directories(folder);
  std::mt19937 random(20261215);
  constexpr int columns = 60;
  for (int index = 0; index < cells; ++index) {
    const std::string name = std::to_string(20 + index % columns) + "_" + std::to_string(20 + index / columns);
    const Header header = cell(random, version, lots);
    std::ofstream(folder / (name + ".lotheader"), std::ios::binary) << wardmere::testing::buildHeader(header);
    if (!lots) continue;
    const wardmere::bench::CellSquares squares(header, version == 0 ? 300 : 256, static_cast<std::uint32_t>(index));
    std::ofstream(folder / ("world_" + name + ".lotpack"), std::ios::binary) << wardmere::testing::buildLotpack(
        build, 0, wardmere::bench::CellSquares::levels - 1,
        [&](std::int32_t level, std::int32_t x, std::int32_t y) { return squares.at(level, x, y); });
    std::ofstream(folder / ("chunkdata_" + name + ".bin"), std::ios::binary) << wardmere::testing::buildChunkData(
        build, [&](std::int32_t x, std::int32_t y) { return squares.chunkBits(x, y); });
  }
  return 0;
}
