// Tile geometry: which tiles of a zoom cover a span of squares, and which tiles a set of cells makes exist.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "internal/world/tiles_manifest.hpp"

namespace wardmere::world {

// floor(value / divisor) for a positive divisor.
constexpr std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The first and last tile index of zoom z touching squares [first, end).
std::pair<std::int64_t, std::int64_t> tilesOver(std::int64_t first, std::int64_t end, std::int64_t z);
// The squares [first, end) that tile `index` of zoom z touches.
std::pair<std::int64_t, std::int64_t> squaresUnder(std::int64_t index, std::int64_t z);

// The existence rule of tiles.json over the cells of a manifest, looked up by
// cell instead of by scanning them all.
class TileIndex {
 public:
  explicit TileIndex(const TilesManifest& manifest);
  bool exists(std::int32_t floor, std::int32_t z, std::int64_t x, std::int64_t y) const;

 private:
  std::int64_t cellSize_;
  std::int64_t minZoom_;
  std::int64_t maxZoom_;
  // By cell (y, x), so that a row of cells is one range.
  std::map<std::pair<std::int64_t, std::int64_t>, const std::vector<std::int64_t>*> floors_;
};

}  // namespace wardmere::world
