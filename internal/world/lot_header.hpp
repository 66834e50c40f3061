// The part of a cell header that the lotpack needs: its tile names, levels and room count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::world {

// A cell's geometry for a build: 300-square cells of 10-square chunks (41) or
// 256-square cells of 8-square chunks (42).
struct CellGeometry {
  int cellSize = 0;
  int chunkSize = 0;
  int chunksPerSide = 0;
};
CellGeometry cellGeometry(std::int64_t build);

struct LotHeader {
  std::vector<std::string> tileNames;  // the lotpack's tile indices point here
  // The levels the lotpack holds for each chunk, in this order; the game
  // loads levels 0 … min(levels, 8) − 1 of build 41 and minLevel … maxLevel
  // (within −32 … 31) of build 42. Empty when lastLevel < firstLevel.
  std::int32_t firstLevel = 0;
  std::int32_t lastLevel = -1;
  // Build 41 chunks hold every level of the header, loaded or not.
  std::int32_t storedLevels = 0;
  std::int32_t roomCount = 0;
};

// Reads the header's start; `build` must match its version as for ReadHeader.
Result<LotHeader> parseLotHeader(std::string_view bytes, std::int64_t build);

}  // namespace wardmere::world
