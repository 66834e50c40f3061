// The chunkdata_X_Y.bin reader: per ground square of a cell, its solid, wall, water and room bits.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/lot_header.hpp"

namespace wardmere::world {

inline constexpr std::uint8_t squareSolid = 1;
inline constexpr std::uint8_t squareWallNorth = 2;
inline constexpr std::uint8_t squareWallWest = 4;
inline constexpr std::uint8_t squareWater = 8;
inline constexpr std::uint8_t squareRoom = 16;

// The bits of every square, index x + y · cellSize (cell-local). The records
// follow each other without an index, so a damaged one spoils the rest:
// the whole file then fails with the record's number.
Result<std::vector<std::uint8_t>> parseChunkData(std::string_view bytes, const CellGeometry& geometry);

}  // namespace wardmere::world
