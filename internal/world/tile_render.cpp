// The tile drawing itself: squares to palette indices, enlargement with edge walls, and shrinking.
#include "internal/world/tile_render.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "internal/world/tile_index.hpp"

namespace wardmere::world {

namespace {

// What a square of the tile shows, in 12 bits: its grid square's kind,
// ground and edges, whether it is the ground seen faded from another floor,
// and whether anything is there at all (0: nothing).
using Shown = std::uint16_t;
constexpr Shown shownFaded = 1 << 10;
constexpr Shown shownHolds = 1 << 11;
// The two flags sit above kind, ground and edges, so each value stays below 4096 and can index a
// table directly.
constexpr std::size_t shownValues = 1 << 12;

// The mask drops all other bits of the grid square, so none can be mistaken for a flag. The holds
// flag tells a drawn square from an untouched zero entry.
Shown shownOf(GridSquare square, bool faded) {
  return static_cast<Shown>((square & (edgeNorth | edgeWest | 0xff)) | (faded ? shownFaded : 0) | shownHolds);
}

// The tile's 256 × 256 squares of `floor`, row by row.
std::vector<Shown> gatherSquares(std::int32_t floor, std::int64_t left, std::int64_t top, std::int64_t cellSize,
                                 const GridLookup& grids) {
  // Entries start at 0, which means nothing there. Squares of a cell that is skipped below keep
  // that value and come out transparent.
  std::vector<Shown> shown(static_cast<std::size_t>(tileSize) * tileSize);
  // Walks the cells that overlap the tile. With cells of 300 squares, a tile starting at 256 ends
  // before 512 and meets cells 0 and 1. Flooring, not truncating, finds the right first cell left
  // of or above the origin.
  for (std::int64_t cellY = floorDivide(top, cellSize); cellY * cellSize < top + tileSize; ++cellY) {
    for (std::int64_t cellX = floorDivide(left, cellSize); cellX * cellSize < left + tileSize; ++cellX) {
      const CellGrid* grid = grids(cellX, cellY);
      // The index into a level is computed from cellSize, so a grid of another size would be read
      // at the wrong squares or past its end.
      if (grid == nullptr || grid->size != cellSize) continue;
      const GridSquare* level = grid->level(floor);
      // A cell without this floor is left out whole, its faded ground included; this matches the
      // existence rule, which counts a cell just for the floors it lists.
      if (level == nullptr) continue;
      const GridSquare* ground = floor == 0 ? nullptr : grid->level(0);
      // Clips the cell to the tile, so that both indices below stay inside their arrays.
      const std::int64_t fromX = std::max(left, cellX * cellSize);
      const std::int64_t toX = std::min(left + tileSize, (cellX + 1) * cellSize);
      const std::int64_t fromY = std::max(top, cellY * cellSize);
      const std::int64_t toY = std::min(top + tileSize, (cellY + 1) * cellSize);
      for (std::int64_t y = fromY; y < toY; ++y) {
        for (std::int64_t x = fromX; x < toX; ++x) {
          const std::size_t local =
              static_cast<std::size_t>(x - cellX * cellSize) + static_cast<std::size_t>(y - cellY * cellSize) * cellSize;
          Shown& out = shown[static_cast<std::size_t>(x - left) + static_cast<std::size_t>(y - top) * tileSize];
          // The floor's own square wins; the ground shows through only where the floor has
          // nothing.
          if (level[local] != 0) {
            out = shownOf(level[local], false);
          } else if (ground != nullptr && ground[local] != 0) {
            out = shownOf(ground[local], true);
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

// Faded kinds follow the plain ones in the same order, so adding fadedIndex leads to the same
// colour with the lower alpha. tilePalette must keep that layout.
std::uint8_t paletteIndex(SquareKind kind, bool faded) {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) + (faded ? fadedIndex : 0));
}

// The palette index of sub-pixel (subX, subY) of a square drawn `scale` pixels a side.
std::uint8_t pixelOf(Shown shown, int subX, int subY, int scale) {
  if ((shown & shownHolds) == 0) return transparentIndex;
  const auto square = static_cast<GridSquare>(shown);
  const bool faded = (shown & shownFaded) != 0;
  const SquareKind kind = kindOf(square);
  // The whole square takes its kind when one pixel leaves no room for an edge, when the kind does
  // not stand on edges, or when a wall, door or window names no edge to stand on.
  if (scale == 1 || !standsOnEdges(kind) || (square & (edgeNorth | edgeWest)) == 0) {
    return paletteIndex(kind, faded);
  }
  // A north edge takes the top pixel row and a west edge the left pixel column, one pixel thick at
  // each scale. What remains shows the ground under the wall, faded if the square is.
  const bool onEdge = (subY == 0 && (square & edgeNorth) != 0) || (subX == 0 && (square & edgeWest) != 0);
  return paletteIndex(onEdge ? kind : groundOf(square), faded);
}

// A square's pixels: its corner, the rest of its north row, the rest of its
// west column and its inside.
struct SquarePixels {
  std::uint8_t corner;
  std::uint8_t north;
  std::uint8_t west;
  std::uint8_t inside;
};
using PixelTable = std::array<SquarePixels, shownValues>;

// Four samples describe a square at any scale above 1, because pixelOf asks of a sub-pixel only
// whether its row or column is 0. At scale 1 the four come out equal.
PixelTable pixelTable(int scale) {
  PixelTable table{};
  for (std::size_t shown = 0; shown < shownValues; ++shown) {
    const auto value = static_cast<Shown>(shown);
    table[shown] = {pixelOf(value, 0, 0, scale), pixelOf(value, 1, 0, scale), pixelOf(value, 0, 1, scale),
                    pixelOf(value, 1, 1, scale)};
  }
  return table;
}

// Two tables serve all scales, since pixelOf tells scale 1 from the others and nothing more. Each
// is built on the first call and then only read, so threads can share them.
const PixelTable& pixelsAt(int scale) {
  static const PixelTable single = pixelTable(1);
  static const PixelTable enlarged = pixelTable(2);
  return scale == 1 ? single : enlarged;
}

// The palette indices of child (childX, childY) of a zoom-0 tile drawn
// `scale` pixels a square. A square row gives its edge row (walls on north
// edges) and the rows below it, which are all alike. The scale is a
// constant, so that a square's runs are a few stores, not calls.
template <int scale>
void drawRows(const std::vector<Shown>& shown, int childX, int childY, std::vector<std::uint8_t>& indices) {
  constexpr int squaresPerTile = tileSize / scale;
  const PixelTable& table = pixelsAt(scale);
  for (int squareRow = 0; squareRow < squaresPerTile; ++squareRow) {
    // A row of `shown` is a whole zoom-0 tile wide, whatever part of it the child covers, hence
    // the tileSize stride. At scale 4 a child covers 64 squares a side, so child (1, 2) starts at
    // column 64 of row 128.
    const Shown* row = shown.data() + static_cast<std::size_t>(childY * squaresPerTile + squareRow) * tileSize +
                       childX * squaresPerTile;
    std::uint8_t* first = indices.data() + static_cast<std::size_t>(squareRow * scale) * tileSize;
    if constexpr (scale == 1) {
      for (int square = 0; square < squaresPerTile; ++square) first[square] = table[row[square]].corner;
    } else {
      // Of a square row's pixel rows, just the first two are composed: the edge row and the one
      // under it.
      std::uint8_t* below = first + tileSize;
      for (int square = 0; square < squaresPerTile; ++square) {
        const SquarePixels& pixels = table[row[square]];
        std::uint8_t* top = first + square * scale;
        std::uint8_t* rest = below + square * scale;
        top[0] = pixels.corner;
        rest[0] = pixels.west;
        for (int sub = 1; sub < scale; ++sub) {
          top[sub] = pixels.north;
          rest[sub] = pixels.inside;
        }
      }
      // The remaining rows repeat the second one, so this must come after the loop that fills it.
      // Scale 2 has none left to copy; scale 4 copies rows 2 and 3.
      for (int copy = 2; copy < scale; ++copy) std::memcpy(first + copy * tileSize, below, tileSize);
    }
  }
}

using DrawRows = void (*)(const std::vector<Shown>&, int, int, std::vector<std::uint8_t>&);

template <int... scales>
DrawRows drawerOf(int scale, std::integer_sequence<int, scales...>) {
  // The fold compares the scale with 1, 2, 4 and so on up to 32 and keeps the drawer that matches.
  // Any other scale leaves null, which the caller has to test.
  DrawRows drawer = nullptr;
  ((drawer = scale == (1 << scales) ? &drawRows<1 << scales> : drawer), ...);
  return drawer;
}

// Zooms 0 to 5: 1 to 32 pixels a square.
DrawRows drawerOf(int scale) { return drawerOf(scale, std::make_integer_sequence<int, 6>()); }

}  // namespace

// The order of entries is the contract with paletteIndex and transparentIndex: with n kinds, plain
// ones take 0 to n - 1, faded ones n to 2n - 1, and transparent is 2n. Built once, then shared by
// reference.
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

namespace {

// 2 × 2 pixels averaged by alpha.
Rgba average(const Rgba& first, const Rgba& second, const Rgba& third, const Rgba& fourth) {
  // A shortcut for the common case of four equal pixels; the sums below would give the same value.
  // Four transparent pixels go on to the zero-alpha return, so whatever colour they carry is
  // dropped.
  if (first == second && first == third && first == fourth && first.alpha != 0) return first;
  std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  for (const Rgba* pixel : {&first, &second, &third, &fourth}) {
    // Weighting by alpha keeps transparent pixels from darkening the result. One opaque pixel of
    // red 200 beside three transparent ones gives 51000 / 255, so red stays 200 while alpha falls
    // to 64.
    red += pixel->red * pixel->alpha;
    green += pixel->green * pixel->alpha;
    blue += pixel->blue * pixel->alpha;
    alpha += pixel->alpha;
  }
  // With nothing visible there is no weight to divide by.
  if (alpha == 0) return {};
  // Adding half the divisor before dividing rounds to the nearest value instead of down.
  return {static_cast<std::uint8_t>((red + alpha / 2) / alpha), static_cast<std::uint8_t>((green + alpha / 2) / alpha),
          static_cast<std::uint8_t>((blue + alpha / 2) / alpha), static_cast<std::uint8_t>((alpha + 2) / 4)};
}

// A 256 × 256 tile at half its size, from its pixel at (x, y).
template <typename PixelAt>
RgbaImage shrunk(PixelAt pixelAt) {
  // Takes a pixel function rather than an image, so palette indices and RGBA tiles share one loop.
  // It asks for coordinates 0 to 255 in both directions.
  constexpr int half = tileSize / 2;
  RgbaImage out{half, half, std::vector<Rgba>(static_cast<std::size_t>(half) * half)};
  for (int y = 0; y < half; ++y) {
    for (int x = 0; x < half; ++x) {
      out.pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * half] =
          average(pixelAt(2 * x, 2 * y), pixelAt(2 * x + 1, 2 * y), pixelAt(2 * x, 2 * y + 1), pixelAt(2 * x + 1, 2 * y + 1));
    }
  }
  return out;
}

// The squares under child (childX, childY) of a zoom-0 tile, `side` a side:
// equal squares draw equal tiles.
std::size_t hashSquares(const std::vector<Shown>& shown, int childX, int childY, int side) {
  std::size_t hash = 0;
  for (int row = 0; row < side; ++row) {
    const Shown* first = shown.data() + static_cast<std::size_t>(childY * side + row) * tileSize + childX * side;
    // Hashes row by row, because the child's rows do not lie next to each other in `shown` unless
    // it is the whole tile.
    const std::size_t rowHash = std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(side) * sizeof(Shown)));
    // Mixes in the shifted hash so far, so that the order of the rows counts; a plain XOR would
    // let equal rows cancel out.
    hash ^= rowHash + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
  }
  return hash;
}

RgbaImage shrinkIndices(const std::vector<std::uint8_t>& indices) {
  const std::vector<Rgba>& palette = tilePalette();
  // Looks colours up pixel by pixel, so no full-size RGBA copy of the tile is needed.
  return shrunk([&](int x, int y) { return palette[indices[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * tileSize]]; });
}

}  // namespace

Result<std::vector<RenderedTile>> renderTileFamily(std::span<const std::int32_t> floors, std::int64_t x, std::int64_t y,
                                                  std::int32_t maxZoom, std::int64_t cellSize,
                                                  const std::function<bool(const TileAddress&)>& wanted,
                                                  const GridLookup& grids) {
  std::vector<RenderedTile> out;
  // Per tile position of the family, the hashes of the squares drawn so far
  // (64 bits: a false match is not to be expected in any map).
  struct Drawn {
    std::size_t hash;
    std::size_t tile;  // into out
  };
  // Keyed by zoom and position but not by floor: entries of one key differ only in their floor,
  // and those are the tiles likely to be alike.
  std::map<std::tuple<std::int32_t, std::int64_t, std::int64_t>, std::vector<Drawn>> drawn;
  // One buffer serves every tile of the family; drawRows overwrites all of it, so nothing is left
  // from the tile before.
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(tileSize) * tileSize);
  for (const std::int32_t floor : floors) {
    // Gathered once per floor: every zoom of the family covers these same squares and only
    // enlarges them.
    const std::vector<Shown> shown = gatherSquares(floor, x * tileSize, y * tileSize, cellSize, grids);
    for (std::int32_t z = 0; z <= maxZoom; ++z) {
      const int scale = 1 << z;
      const DrawRows drawRows = drawerOf(scale);
      // Zoom 6 is the first without a drawer. The call then fails as a whole, and tiles already
      // drawn are not returned.
      if (drawRows == nullptr) return fail(fmt::format("tiles: zoom {} is past the highest drawn", z));
      for (int childY = 0; childY < scale; ++childY) {
        for (int childX = 0; childX < scale; ++childX) {
          // Each zoom step doubles the indices: under zoom-0 tile 3, zoom 2 has columns 12 to 15.
          const TileAddress address{floor, z, x * scale + childX, y * scale + childY};
          if (!wanted(address)) continue;
          std::vector<Drawn>& earlier = drawn[{z, address.x, address.y}];
          const std::size_t hash = hashSquares(shown, childX, childY, tileSize / scale);
          const auto same = std::ranges::find(earlier, hash, &Drawn::hash);
          if (same != earlier.end()) {
            const RenderedTile& twin = out[same->tile];
            // The new entry, with its copies of png and half, is complete before push_back may
            // move the vector and leave `twin` dangling.
            out.push_back({address, twin.png, twin.half});
            continue;
          }
          drawRows(shown, childX, childY, indices);
          RgbaImage half;
          // Has to follow drawRows, as it reads the indices just drawn. At higher zooms `half`
          // stays empty.
          if (z == 0) half = shrinkIndices(indices);
          Result<std::string> png = encodePalettePng(tileSize, tileSize, indices, tilePalette());
          if (!png) return std::unexpected(std::move(png.error()));
          // out.size() is the index of the tile pushed next, so this line must stay ahead of that
          // push. An index, unlike a pointer, holds when the vector grows.
          earlier.push_back({hash, out.size()});
          out.push_back({address, std::move(*png), std::move(half)});
        }
      }
    }
  }
  return out;
}

RgbaImage shrinkTile(const RgbaImage& tile) {
  // An image of another size is not read at all; the result still has the half size, with every
  // pixel at Rgba's default.
  if (tile.width != tileSize || tile.height != tileSize) return shrunk([](int, int) { return Rgba{}; });
  return shrunk([&](int x, int y) { return tile.pixels[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * tileSize]; });
}

RgbaImage joinQuarters(const std::array<std::optional<RgbaImage>, 4>& quarters) {
  constexpr int half = tileSize / 2;
  RgbaImage out{tileSize, tileSize, std::vector<Rgba>(static_cast<std::size_t>(tileSize) * tileSize)};
  for (std::size_t quarter = 0; quarter < quarters.size(); ++quarter) {
    const std::optional<RgbaImage>& image = quarters[quarter];
    // An absent quarter, or one that is not 128 × 128, leaves its part of the tile at the initial
    // value.
    if (!image || image->width != half || image->height != half) continue;
    // The low bit of the quarter number picks the column and the high bit the row: quarter 2 lands
    // at (0, 128), the bottom left.
    const auto offsetX = static_cast<std::size_t>(quarter % 2) * half;
    const auto offsetY = static_cast<std::size_t>(quarter / 2) * half;
    for (std::size_t y = 0; y < half; ++y) {
      // Copies one row of 128 pixels at a time, because rows of the tile are twice as wide as
      // those of the quarter.
      std::memcpy(&out.pixels[offsetX + (offsetY + y) * tileSize], &image->pixels[y * half], half * sizeof(Rgba));
    }
  }
  return out;
}

}  // namespace wardmere::world
