// The tile drawing itself: squares to palette indices, enlargement with edge walls, and shrinking.
#include "internal/world/tile_render.hpp"

#include <algorithm>

#include "internal/world/tile_index.hpp"

namespace wardmere::world {

namespace {

// What a square of the tile shows: its grid square and whether it is the
// ground seen faded from another floor; 0 for nothing.
struct Shown {
  GridSquare square = 0;
  bool faded = false;
};

// The tile's 256 × 256 squares of `floor`, row by row.
std::vector<Shown> gatherSquares(std::int32_t floor, std::int64_t left, std::int64_t top, std::int64_t cellSize,
                                 const GridLookup& grids) {
  std::vector<Shown> shown(static_cast<std::size_t>(tileSize) * tileSize);
  for (std::int64_t cellY = floorDivide(top, cellSize); cellY * cellSize < top + tileSize; ++cellY) {
    for (std::int64_t cellX = floorDivide(left, cellSize); cellX * cellSize < left + tileSize; ++cellX) {
      const CellGrid* grid = grids(cellX, cellY);
      if (grid == nullptr || grid->size != cellSize) continue;
      const GridSquare* level = grid->level(floor);
      if (level == nullptr) continue;
      const GridSquare* ground = floor == 0 ? nullptr : grid->level(0);
      const std::int64_t fromX = std::max(left, cellX * cellSize);
      const std::int64_t toX = std::min(left + tileSize, (cellX + 1) * cellSize);
      const std::int64_t fromY = std::max(top, cellY * cellSize);
      const std::int64_t toY = std::min(top + tileSize, (cellY + 1) * cellSize);
      for (std::int64_t y = fromY; y < toY; ++y) {
        for (std::int64_t x = fromX; x < toX; ++x) {
          const std::size_t local =
              static_cast<std::size_t>(x - cellX * cellSize) + static_cast<std::size_t>(y - cellY * cellSize) * cellSize;
          Shown& out = shown[static_cast<std::size_t>(x - left) + static_cast<std::size_t>(y - top) * tileSize];
          if (level[local] != 0) {
            out.square = level[local];
          } else if (ground != nullptr && ground[local] != 0) {
            out = {ground[local], true};
          }
        }
      }
    }
  }
  return shown;
}

bool standsOnEdges(SquareKind kind) {
  return kind == SquareKind::wall || kind == SquareKind::door || kind == SquareKind::window;
}

std::uint8_t paletteIndex(SquareKind kind, bool faded) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) + (faded ? fadedIndex : 0));
}

// The palette index of sub-pixel (subX, subY) of a square drawn `scale` pixels a side.
std::uint8_t pixelOf(const Shown& shown, int subX, int subY, int scale) {
  if (shown.square == 0) return transparentIndex;
  const SquareKind kind = kindOf(shown.square);
  if (scale == 1 || !standsOnEdges(kind) || (shown.square & (edgeNorth | edgeWest)) == 0) {
    return paletteIndex(kind, shown.faded);
  }
  const bool onEdge = (subY == 0 && (shown.square & edgeNorth) != 0) || (subX == 0 && (shown.square & edgeWest) != 0);
  return paletteIndex(onEdge ? kind : groundOf(shown.square), shown.faded);
}

}  // namespace

const std::vector<Rgba>& tilePalette() {
  static const std::vector<Rgba> palette = [] {
    std::vector<Rgba> entries;
    for (const std::uint8_t alpha : {std::uint8_t{255}, fadedAlpha}) {
      for (std::size_t kind = 0; kind < squareKindCount; ++kind) {
        const Colour colour = kindColour(static_cast<SquareKind>(kind));
        entries.push_back({colour.red, colour.green, colour.blue, alpha});
      }
    }
    entries.push_back({0, 0, 0, 0});
    return entries;
  }();
  return palette;
}

Result<std::vector<RenderedTile>> renderTileFamily(std::int32_t floor, std::int64_t x, std::int64_t y,
                                                  std::int32_t maxZoom, std::int64_t cellSize,
                                                  const std::function<bool(const TileAddress&)>& wanted,
                                                  const GridLookup& grids) {
  const std::vector<Shown> shown = gatherSquares(floor, x * tileSize, y * tileSize, cellSize, grids);
  std::vector<RenderedTile> out;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(tileSize) * tileSize);
  for (std::int32_t z = 0; z <= maxZoom; ++z) {
    const int scale = 1 << z;
    const int squaresPerTile = tileSize / scale;
    for (int childY = 0; childY < scale; ++childY) {
      for (int childX = 0; childX < scale; ++childX) {
        const TileAddress address{floor, z, x * scale + childX, y * scale + childY};
        if (!wanted(address)) continue;
        for (int pixelY = 0; pixelY < tileSize; ++pixelY) {
          const int squareY = childY * squaresPerTile + pixelY / scale;
          const Shown* row = shown.data() + static_cast<std::size_t>(squareY) * tileSize;
          std::uint8_t* target = indices.data() + static_cast<std::size_t>(pixelY) * tileSize;
          for (int pixelX = 0; pixelX < tileSize; ++pixelX) {
            target[pixelX] = pixelOf(row[childX * squaresPerTile + pixelX / scale], pixelX % scale, pixelY % scale, scale);
          }
        }
        Result<std::string> png = encodePalettePng(tileSize, tileSize, indices, tilePalette());
        if (!png) return std::unexpected(std::move(png.error()));
        out.push_back({address, std::move(*png)});
      }
    }
  }
  return out;
}

RgbaImage shrinkChildren(const std::array<std::optional<RgbaImage>, 4>& children) {
  RgbaImage out{tileSize, tileSize, std::vector<Rgba>(static_cast<std::size_t>(tileSize) * tileSize)};
  constexpr int half = tileSize / 2;
  for (std::size_t child = 0; child < children.size(); ++child) {
    const std::optional<RgbaImage>& image = children[child];
    if (!image || image->width != tileSize || image->height != tileSize) continue;
    const int offsetX = static_cast<int>(child % 2) * half;
    const int offsetY = static_cast<int>(child / 2) * half;
    for (int y = 0; y < half; ++y) {
      for (int x = 0; x < half; ++x) {
        std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
        for (const int dy : {0, 1}) {
          for (const int dx : {0, 1}) {
            const Rgba& pixel = image->pixels[static_cast<std::size_t>(2 * x + dx) +
                                              static_cast<std::size_t>(2 * y + dy) * tileSize];
            red += pixel.red * pixel.alpha;
            green += pixel.green * pixel.alpha;
            blue += pixel.blue * pixel.alpha;
            alpha += pixel.alpha;
          }
        }
        Rgba& target = out.pixels[static_cast<std::size_t>(offsetX + x) + static_cast<std::size_t>(offsetY + y) * tileSize];
        if (alpha == 0) continue;
        target = {static_cast<std::uint8_t>((red + alpha / 2) / alpha), static_cast<std::uint8_t>((green + alpha / 2) / alpha),
                  static_cast<std::uint8_t>((blue + alpha / 2) / alpha), static_cast<std::uint8_t>((alpha + 2) / 4)};
      }
    }
  }
  return out;
}

}  // namespace wardmere::world
