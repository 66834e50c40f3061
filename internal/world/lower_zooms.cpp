// The zooms below 0, drawn in memory from their children.
// Lower zooms kept in memory only while a tile waits for its children: jobs in
// Z order finish the four children of a tile close together, so few wait.
#include "internal/world/lower_zooms.hpp"

#include <utility>

#include "internal/world/parallel.hpp"
#include "internal/world/tile_index.hpp"

namespace wardmere::world {

namespace {

// The division must round down for childOf to undo it: x = -3 belongs to parent -2, whose children
// are -4 and -3.
TileAddress parentOf(const TileAddress& tile) {
  return {tile.floor, tile.z - 1, floorDivide(tile.x, 2), floorDivide(tile.y, 2)};
}

TileAddress childOf(const TileAddress& tile, std::size_t quarter) {
  return {tile.floor, tile.z + 1, tile.x * 2 + static_cast<std::int64_t>(quarter % 2),
          tile.y * 2 + static_cast<std::int64_t>(quarter / 2)};
}

// The inverse of childOf's numbering: the low bit of x adds 1 and that of y adds 2. An odd
// negative coordinate also has its low bit set, so -3 gives 1.
std::size_t quarterOf(const TileAddress& child) {
  return static_cast<std::size_t>((child.x & 1) + 2 * (child.y & 1));
}

}  // namespace

// Sorts the tiles of each level into those that wait for children and those that do not. The sets
// in below go downward from the zoom just under drawn, so a level finds its children in the set
// before it.
LowerZooms::LowerZooms(const std::set<TileAddress>& drawn, std::vector<std::set<TileAddress>> below, Exists exists,
                       ReadTile read, WriteTile write)
    : exists_(std::move(exists)), read_(std::move(read)), write_(std::move(write)), idle_(below.size()) {
  for (std::size_t level = 0; level < below.size(); ++level) {
    const std::set<TileAddress>& children = level == 0 ? drawn : below[level - 1];
    for (const TileAddress& tile : below[level]) {
      int missing = 0;
      for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const TileAddress child = childOf(tile, quarter);
        // Counts the children that add will deliver. One that exists but is not being redrawn is
        // left out here and read back by draw.
        if (children.contains(child) && exists_(child)) ++missing;
      }
      if (missing == 0) {
        idle_[level].push_back(tile);
      } else {
        waiting_[tile].missing = missing;
      }
    }
  }
}

// Hands a shrunken tile to its parent and climbs as long as that completes the parent. It ends
// when the parent still lacks a child or is not waiting at all.
Status LowerZooms::add(const TileAddress& tile, RgbaImage half, unsigned worker) {
  TileAddress child = tile;
  RgbaImage quarter = std::move(half);
  while (true) {
    const TileAddress parent = parentOf(child);
    std::array<std::optional<RgbaImage>, 4> quarters;
    {
      // The lock covers the waiting table but not the drawing, so other workers can deliver tiles
      // meanwhile. The worker that brings missing to 0 takes the quarters and erases the entry, so
      // no other worker draws the same parent.
      const std::scoped_lock lock(mutex_);
      const auto found = waiting_.find(parent);
      if (found == waiting_.end()) return {};
      found->second.quarters[quarterOf(child)] = std::move(quarter);
      if (--found->second.missing > 0) return {};
      quarters = std::move(found->second.quarters);
      waiting_.erase(found);
    }
    Result<RgbaImage> drawn = draw(parent, std::move(quarters), worker);
    if (!drawn) return std::unexpected(std::move(drawn.error()));
    child = parent;
    quarter = shrinkTile(*drawn);
  }
}

// Fills empty quarters from existing children, then joins, encodes and writes the tile. It returns
// the pixels so the caller can shrink them for the next level without decoding the PNG.
Result<RgbaImage> LowerZooms::draw(const TileAddress& tile, std::array<std::optional<RgbaImage>, 4> quarters,
                                   unsigned worker) {
  for (std::size_t slot = 0; slot < quarters.size(); ++slot) {
    if (quarters[slot]) continue;
    const TileAddress child = childOf(tile, slot);
    if (!exists_(child)) continue;
    if (std::optional<RgbaImage> read = read_(child, worker)) quarters[slot] = shrinkTile(*read);
  }
  RgbaImage pixels = joinQuarters(quarters);
  Result<std::string> png = encodeRgbaPng(pixels);
  if (!png) return std::unexpected(std::move(png.error()));
  if (Status written = write_(tile, *png, worker); !written) return std::unexpected(std::move(written.error()));
  return pixels;
}

// Draws the tiles that had no child to wait for. They may still be counted in their parent's
// missing, so each is passed to add, which can complete further levels.
Status LowerZooms::finish(unsigned workers) {
  for (const std::vector<TileAddress>& level : idle_) {
    Status drawn = parallelFor(level.size(), workers, 1, [&](std::size_t index, unsigned worker) -> Status {
      Result<RgbaImage> pixels = draw(level[index], {}, worker);
      if (!pixels) return std::unexpected(std::move(pixels.error()));
      return add(level[index], shrinkTile(*pixels), worker);
    });
    if (!drawn) return drawn;
  }
  return {};
}

}  // namespace wardmere::world
