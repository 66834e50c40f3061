// The squares of a synthetic cell for the indexer benchmark's map.
// The squares of a synthetic cell for the benchmark map: roads on a grid, a
// pond with a beach, grass with overlays, trees and bushes, and the header's
// rooms as floors framed by walls with a door, over three levels.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/world/header_builder.hpp"
#include "tests/unit/world/lot_builder.hpp"

namespace wardmere::bench {

// The first tile names of a synthetic header, in this order.
inline const std::vector<std::string> mapTileNames = {
    "blends_natural_01_16", "blends_grassoverlays_01_3", "blends_street_01_0",         "street_trafficlines_01_0",
    "blends_natural_02_0",  "blends_natural_01_5",       "floors_interior_tilesandwood_01_42", "walls_exterior_house_01_0",
    "fixtures_doors_01_0",  "fixtures_windows_01_0",     "vegetation_trees_01_8",      "vegetation_foliage_01_2",
};

class CellSquares {
 public:
  static constexpr std::int32_t levels = 3;

  CellSquares(const testing::Header& header, int cellSize, std::uint32_t seed);

  testing::LotSquareSpec at(std::int32_t level, std::int32_t x, std::int32_t y) const;
  std::uint8_t chunkBits(std::int32_t x, std::int32_t y) const;

 private:
  enum Tile : std::int32_t { grass, grassOverlay, road, trafficLine, water, sand, woodFloor, wall, door, window, tree, bush };
  enum Edge : std::uint8_t { north = 1, west = 2 };

  std::size_t index(std::int32_t level, std::int32_t x, std::int32_t y) const;
  bool isRoad(std::int32_t x, std::int32_t y) const;

  int size_;
  std::uint32_t seed_;
  int pondX_, pondY_, pondRadius_;
  std::vector<std::int32_t> rooms_;  // per level and square, the room or -1
  std::vector<std::uint8_t> edges_;  // walls on the ground level
};

}  // namespace wardmere::bench
