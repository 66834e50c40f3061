// The base map the indexer rendered into the tile folder, as the server shows it.
#include "internal/api/state/base_map.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

namespace wardmere::api {
namespace {

// One decimal integer, with an optional minus sign, that fills `text`.
bool wholeNumber(std::string_view text, std::int64_t& out) {
  // Twelve characters stay below 10^12, so the number fits and holdsTile can multiply it by the
  // tile size without overflow. Comparing `end` refuses trailing characters, as in "12a".
  if (text.empty() || text.size() > 12) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// For each floor, the smallest rectangle around its cells, with the upper edges exclusive. Gaps
// between cells count as inside: cells over 0–300 and 600–750 give 0–750.
std::map<std::int64_t, world::TileBounds> boundsPerFloor(const world::TilesManifest& manifest) {
  std::map<std::int64_t, world::TileBounds> floors;
  const world::TileBounds& all = manifest.Bounds;
  for (const world::TilesCell& cell : manifest.Cells) {
    // A cell's squares, cut to the map's bounds: with a cell size of 300 and MaxX 750, cell 2
    // covers 600 to 750, not 900.
    const world::TileBounds squares{
        std::max(all.MinX, cell.X * manifest.CellSize), std::max(all.MinY, cell.Y * manifest.CellSize),
        std::min(all.MaxX, (cell.X + 1) * manifest.CellSize), std::min(all.MaxY, (cell.Y + 1) * manifest.CellSize)};
    // A cell wholly outside the bounds is empty after the cut and must not widen its floor's
    // rectangle.
    if (squares.MinX >= squares.MaxX || squares.MinY >= squares.MaxY) continue;
    for (const std::int64_t floor : cell.Floors) {
      const auto [at, added] = floors.try_emplace(floor, squares);
      if (added) continue;
      world::TileBounds& bounds = at->second;
      bounds = {std::min(bounds.MinX, squares.MinX), std::min(bounds.MinY, squares.MinY),
                std::max(bounds.MaxX, squares.MaxX), std::max(bounds.MaxY, squares.MaxY)};
    }
  }
  return floors;
}

}  // namespace

bool BaseMap::holdsTile(std::string_view name) const {
  constexpr std::string_view extension = ".png";
  if (!name.ends_with(extension)) return false;
  name.remove_suffix(extension.size());
  std::array<std::int64_t, 4> parts{};  // floor, z, x, y
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const auto slash = name.find('/');
    // The first three parts must end in a slash and the fourth must not, so a name has exactly
    // four numbers, as in "0/1/2/5.png".
    if (last != (slash == std::string_view::npos)) return false;
    if (!wholeNumber(name.substr(0, slash), parts[i])) return false;
    name.remove_prefix(last ? name.size() : slash + 1);
  }
  const auto [floor, zoom, x, y] = parts;
  const auto bounds = floorBounds.find(floor);
  // The zoom is held to the manifest's range before it is used as a shift count below.
  if (bounds == floorBounds.end() || zoom < manifest.MinZoom || zoom > manifest.MaxZoom) return false;
  // Tile i covers the squares [i·256/2^z, (i+1)·256/2^z): compared at the
  // zoom's scale, so that nothing is rounded.
  const auto overlaps = [zoom](std::int64_t tile, std::int64_t from, std::int64_t to) {
    // At zoom 1, tile 2 covers squares 256 to 384. Against bounds 0 to 300 that is 512 < 600 and
    // 768 > 0, so it overlaps; tile 3 fails with 768 < 600.
    if (zoom >= 0) return tile * world::tileSize < to << zoom && (tile + 1) * world::tileSize > from << zoom;
    // Tiles of many squares: by division, since the tile's number times its
    // width could overflow.
    const std::int64_t span = std::int64_t{world::tileSize} << -zoom;
    // Rounds down, where plain division would round towards zero: with a span of 1024, square -1
    // is in tile -1 and square -1025 in tile -2.
    const auto tileOf = [span](std::int64_t square) { return square >= 0 ? square / span : (square + 1) / span - 1; };
    // `to` is exclusive, so the last square is `to - 1`; a rectangle ending at 1024 does not reach
    // tile 1.
    return tileOf(from) <= tile && tile <= tileOf(to - 1);
  };
  return overlaps(x, bounds->second.MinX, bounds->second.MaxX) && overlaps(y, bounds->second.MinY, bounds->second.MaxY);
}

Result<BaseMap> readBaseMap(const std::string& path, std::int64_t build, timefmt::Time modified) {
  auto manifest = world::readTilesManifest(path);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  if (manifest->Build != build) {
    return fail(fmt::format("the base map is of game build {}, the server's is {}", manifest->Build, build));
  }
  BaseMap base;
  // Must come before the manifest is moved from on the next line.
  base.floorBounds = boundsPerFloor(*manifest);
  base.manifest = std::move(*manifest);
  base.modified = modified;
  // The modification time's tick count in hexadecimal, so a map with another time gets another
  // version.
  base.version = fmt::format("{:x}", modified.time_since_epoch().count());
  return base;
}

}  // namespace wardmere::api
