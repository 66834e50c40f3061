// Draws base-map tiles: a zoom-0 tile and its enlargements from cell grids, and a lower zoom from its four children.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/cell_grid.hpp"
#include "internal/world/png_image.hpp"

namespace wardmere::world {

// Palette of the tiles of zoom 0 and above: the kinds at their index, then the
// same kinds faded (the ground seen from another floor), then transparent.
inline constexpr std::uint8_t fadedIndex = squareKindCount;
inline constexpr std::uint8_t transparentIndex = 2 * squareKindCount;
inline constexpr std::uint8_t fadedAlpha = 96;
const std::vector<Rgba>& tilePalette();

// The grid of cell (x, y), or null when there is none. Called from one thread
// per renderer.
using GridLookup = std::function<const CellGrid*(std::int64_t x, std::int64_t y)>;

struct TileAddress {
  std::int32_t floor = 0;
  std::int32_t z = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto operator<=>(const TileAddress&) const = default;
};

struct RenderedTile {
  TileAddress address;
  std::string png;
  RgbaImage half;  // zoom 0 only: the tile at half its size, for the zooms below
};

// Draws zoom-0 tile (x, y) of each of `floors` and, up to `maxZoom`, every
// tile above it for which `wanted` is true (the zoom-0 tile too only when
// wanted). At zoom 0 a pixel is its square's kind; above, a square is 2^z
// pixels a side and its walls, doors and windows stand on the edges its
// chunkdata names. Only cells that hold a floor are drawn on it; on a floor
// other than 0 each of their squares without anything on that floor shows
// the ground faded. Floors whose tile comes out alike (the faded ground
// alone, mostly) share one encoding.
Result<std::vector<RenderedTile>> renderTileFamily(std::span<const std::int32_t> floors, std::int64_t x, std::int64_t y,
                                                  std::int32_t maxZoom, std::int64_t cellSize,
                                                  const std::function<bool(const TileAddress&)>& wanted,
                                                  const GridLookup& grids);

// A tile at half its size, each 2 × 2 pixels averaged by alpha: its quarter
// of the tile one zoom below.
RgbaImage shrinkTile(const RgbaImage& tile);
// The tile one zoom below from the quarters of its four children (top-left,
// top-right, bottom-left, bottom-right; absent ones transparent).
RgbaImage joinQuarters(const std::array<std::optional<RgbaImage>, 4>& quarters);

}  // namespace wardmere::world
