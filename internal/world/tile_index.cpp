// Tile and square spans of the orthographic geometry (origin 0, scale 1).
#include "internal/world/tile_index.hpp"

#include <algorithm>

namespace wardmere::world {

// Both results are inclusive, so the last tile comes from square end - 1 and the span must not be
// empty. Squares [0, 300) give tiles 0 and 1 at zoom 0 (299 / 256), but at zoom -1 a tile spans
// 512 squares and both are 0.
std::pair<std::int64_t, std::int64_t> tilesOver(std::int64_t first, std::int64_t end, std::int64_t z) {
  if (z >= 0) return {floorDivide(first << z, tileSize), floorDivide(((end - 1) << z), tileSize)};
  const std::int64_t span = std::int64_t{tileSize} << -z;
  return {floorDivide(first, span), floorDivide(end - 1, span)};
}

// Tile 1 of zoom 1 holds pixels 256 to 511, two a square, which gives squares [128, 256).
std::pair<std::int64_t, std::int64_t> squaresUnder(std::int64_t index, std::int64_t z) {
  if (z >= 0) {
    const std::int64_t scale = std::int64_t{1} << z;
    return {floorDivide(index * tileSize, scale), floorDivide((index + 1) * tileSize - 1, scale) + 1};
  }
  const std::int64_t span = std::int64_t{tileSize} << -z;
  return {index * span, (index + 1) * span};
}

// The map points into the manifest's cells, so the manifest must outlive the index with its cells
// unmoved. Of two cells with equal coordinates the first stays.
TileIndex::TileIndex(const TilesManifest& manifest)
    : cellSize_(manifest.CellSize), minZoom_(manifest.MinZoom), maxZoom_(manifest.MaxZoom) {
  for (const TilesCell& cell : manifest.Cells) floors_.emplace(std::pair{cell.Y, cell.X}, &cell.Floors);
}

bool TileIndex::exists(std::int32_t floor, std::int32_t z, std::int64_t x, std::int64_t y) const {
  if (z < minZoom_ || z > maxZoom_ || cellSize_ <= 0) return false;
  const auto [firstX, endX] = squaresUnder(x, z);
  const auto [firstY, endY] = squaresUnder(y, z);
  const std::int64_t lastCellX = floorDivide(endX - 1, cellSize_);
  const std::int64_t lastCellY = floorDivide(endY - 1, cellSize_);
  const std::int64_t firstCellX = floorDivide(firstX, cellSize_);
  for (std::int64_t cellY = floorDivide(firstY, cellSize_); cellY <= lastCellY; ++cellY) {
    // Jumps to the row's first cell in reach and walks on while row and column still fit.
    auto found = floors_.lower_bound({cellY, firstCellX});
    for (; found != floors_.end() && found->first.first == cellY && found->first.second <= lastCellX; ++found) {
      if (std::ranges::binary_search(*found->second, floor)) return true;
    }
  }
  return false;
}

}  // namespace wardmere::world
