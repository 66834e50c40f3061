// The POIs of one building: its levels and shops, with their rooms and bounds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/catalog/records.hpp"
#include "internal/world/classify.hpp"

namespace wardmere::world {

// A rectangle of a room in cell-local tiles: corner with the smallest x and y,
// then width and height.
struct rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
};

// One room of a cell, as its header stores it. The rectangles live in one list
// per cell, which `rects` points into.
struct room {
  std::string name;
  std::int32_t z = 0;
  std::span<const rect> rects;
};

// The rooms of one future POI of a building level. `key` is empty for the
// level's main POI, "shared" for rooms left over by a shop split, otherwise a
// shop key ("shop-food-supplies"). Rooms point into the cell's room list.
struct roomGroup {
  std::string key;
  std::vector<const room*> rooms;
};

// Where a cell lies and what its POIs are labelled with.
struct cellPlacement {
  std::int64_t cellX = 0;
  std::int64_t cellY = 0;
  std::int64_t cellSize = 0;
  std::string_view source;
};

// True for the twelve shop room names (compared trimmed and lower-cased).
bool retailRoom(std::string_view name);

// Splits one building level into one group per shop kind plus the rooms that
// belong to no shop; a level with fewer than two shop kinds stays whole.
std::vector<roomGroup> splitShopRooms(std::span<const room* const> rooms, ClassificationCache& cache);

struct LabelPoint {
  double x = 0;
  double y = 0;
};

// The centre of the largest rectangle among the rooms of the POI's own kind
// (every room for a shared group); the centre of `bounds` when none has area.
LabelPoint labelPosition(std::span<const room* const> rooms, std::string_view category, std::string_view subtype,
                         std::int64_t offsetX, std::int64_t offsetY, const std::array<double, 4>& bounds,
                         ClassificationCache& cache);

// Appends the POIs of building `index` (0-based, in file order) whose room
// references point into `cellRooms`; every reference must be valid. Names that
// are not rooms (roomTraits::notARoom) neither make nor join a POI.
void assembleBuilding(const cellPlacement& cell, std::int64_t index, std::span<const std::int32_t> references,
                      std::span<const room> cellRooms, ClassificationCache& cache, std::vector<catalog::POI>& out);

}  // namespace wardmere::world
