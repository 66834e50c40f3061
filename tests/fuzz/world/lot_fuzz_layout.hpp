// What the lotpack and chunkdata fuzzers and their seeds agree on: the first input byte chooses the build and the levels, the rest is the file.
#pragma once

#include <cstdint>

#include "internal/world/lot_header.hpp"

namespace wardmere::fuzzing {

inline std::int64_t buildOf(std::uint8_t choice) { return (choice & 1) != 0 ? 42 : 41; }

// Nine tile names, three rooms, and one to four levels (from −1 for build 42).
inline world::LotHeader headerOf(std::uint8_t choice) {
  world::LotHeader header;
  header.tileNames = {"blends_natural_01_16", "blends_natural_02_0", "floors_interior_tilesandwood_01_42",
                      "walls_exterior_house_01_0", "fixtures_doors_01_0", "blends_street_01_0",
                      "RUS_Floor_01_3", "vegetation_trees_01_8", "blends_natural_01_5"};
  header.roomCount = 3;
  const std::int32_t levels = 1 + (choice >> 1 & 3);
  header.firstLevel = buildOf(choice) == 42 ? -1 : 0;
  header.lastLevel = header.firstLevel + levels - 1;
  header.storedLevels = levels;
  return header;
}

}  // namespace wardmere::fuzzing
