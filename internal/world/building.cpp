// The POIs of one building: its levels and shops, with their rooms and bounds.
#include "internal/world/building.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <span>

#include <fmt/format.h>

#include "internal/world/text.hpp"
#include "internal/common/ascii.hpp"

namespace wardmere::world {

namespace {

// Turns the rooms one building references into POIs, one or more per level. assembleBuilding drops
// names that are not rooms, orders the rest by level and hands each level to splitShopRooms; the
// groups that come back get bounds, a classification and, from labelPosition, a label point. Rooms
// travel as pointers into the cell's room list, so that list must stay in place during the call.
// One ClassificationCache is passed through these steps and supplies normalized names and
// classifications.
constexpr std::array<std::string_view, 12> retailNames{
    "grocery",     "gunstore",     "pharmacy",      "bookstore",     "foodstore",     "toolstore",
    "gardenstore", "supermarket",  "clothesstore",  "clothingstore", "hardwarestore", "furniturestore",
};

constexpr std::string_view sharedKey = "shared";
constexpr std::string_view sharedSubtype = "Shared Building Rooms";
constexpr std::string_view storageSuffix = "storage";

// Expects a name that is already normalized: the list is lower case, so a raw "Grocery" would not
// match.
bool retailNormalized(std::string_view lowered) { return std::ranges::find(retailNames, lowered) != retailNames.end(); }

// "Farm / Garden Supply" becomes shop-farm-garden-supply.
std::string shopKey(std::string_view subtype) {
  std::string key = "shop-";
  const std::string lowered = ascii::lowered(subtype);
  for (std::size_t at = 0; at < lowered.size(); ++at) {
    // The three characters of " / " become one dash: two are skipped here and one by the loop's
    // own step. Taken one by one they would give "farm-/-garden".
    if (lowered.compare(at, 3, " / ") == 0) {
      key += '-';
      at += 2;
    } else {
      key += lowered[at] == ' ' ? '-' : lowered[at];
    }
  }
  return key;
}

}  // namespace

bool retailRoom(std::string_view name) { return retailNormalized(normalizedRoomName(name)); }

std::vector<roomGroup> splitShopRooms(std::span<const room* const> rooms, ClassificationCache& cache) {
  const auto isRetail = [&](const room* member) { return retailNormalized(cache.normalized(member->name)); };
  // Buckets by subtype; the map keeps them in ascending byte order.
  std::map<std::string_view, std::vector<const room*>> buckets;
  // Only retail rooms open a bucket, so the number of buckets is the number of different shop
  // subtypes on the level.
  for (const room* member : rooms) {
    if (isRetail(member)) buckets[cache.classifyOne(member->name).subtype].push_back(member);
  }
  // With no shop kind or just one, all rooms stay together under the empty key, in their given
  // order.
  if (buckets.size() < 2) return {roomGroup{"", std::vector<const room*>(rooms.begin(), rooms.end())}};

  std::vector<const room*> shared;
  for (const room* member : rooms) {
    if (isRetail(member)) continue;
    const std::string_view lowered = cache.normalized(member->name);
    // A storage room follows its shop: "grocerystorage" loses the suffix, "grocery" is retail, and
    // the room joins the bucket of that subtype. If the level has no such bucket, or the rest of
    // the name is no shop, the room goes to the shared group.
    if (lowered.ends_with(storageSuffix)) {
      const std::string_view shop = lowered.substr(0, lowered.size() - storageSuffix.size());
      if (retailRoom(shop)) {
        const auto bucket = buckets.find(cache.classifyOne(shop).subtype);
        if (bucket != buckets.end()) {
          bucket->second.push_back(member);
          continue;
        }
      }
    }
    shared.push_back(member);
  }

  std::vector<std::string> names;
  names.reserve(rooms.size());
  for (const room* member : rooms) names.push_back(member->name);
  // The level is classified from all its rooms together, and the bucket with that subtype gets the
  // empty key of the main POI. If no bucket has it, every bucket gets a shop key.
  const std::string_view mainSubtype = cache.classify(names).subtype;
  std::vector<roomGroup> groups;
  for (auto& [subtype, bucketRooms] : buckets) {
    groups.push_back({subtype == mainSubtype ? std::string() : shopKey(subtype), std::move(bucketRooms)});
  }
  if (!shared.empty()) groups.push_back({std::string(sharedKey), std::move(shared)});
  return groups;
}

LabelPoint labelPosition(std::span<const room* const> rooms, std::string_view category, std::string_view subtype,
                         std::int64_t offsetX, std::int64_t offsetY, const std::array<double, 4>& bounds,
                         ClassificationCache& cache) {
  // This centre of the bounds stays in place when no matching rectangle has an area.
  LabelPoint label{(bounds[0] + bounds[2]) * 0.5, (bounds[1] + bounds[3]) * 0.5};
  const Classification wanted{category, subtype};
  const bool everyRoom = subtype == sharedSubtype;
  std::int64_t bestArea = 0;
  for (const room* candidate : rooms) {
    if (!everyRoom && cache.classifyOne(candidate->name) != wanted) continue;
    for (const rect& area : candidate->rects) {
      // Widened before multiplying, as the product of two 32-bit sides may not fit in 32 bits.
      const std::int64_t size = std::int64_t{area.w} * area.h;
      // Starting from 0, this passes over empty rectangles, and among equal areas the first one
      // wins.
      if (size <= bestArea) continue;
      bestArea = size;
      // With offsetX 600, a rectangle at x 10 of width 5 puts the label at 612.5.
      label.x = static_cast<double>(offsetX + area.x) + area.w * 0.5;
      label.y = static_cast<double>(offsetY + area.y) + area.h * 0.5;
    }
  }
  return label;
}

void assembleBuilding(const cellPlacement& cell, std::int64_t index, std::span<const std::int32_t> references,
                      std::span<const room> cellRooms, ClassificationCache& cache, std::vector<catalog::POI>& out) {
  // The referenced rooms grouped by level, each level in reference order.
  std::vector<const room*> referenced;
  referenced.reserve(references.size());
  for (const std::int32_t reference : references) {
    const room& member = cellRooms[static_cast<std::size_t>(reference)];
    if (!cache.traits(member.name).notARoom) referenced.push_back(&member);
  }
  // The loop below needs the rooms of one level side by side. The sort must be stable to keep
  // reference order within a level.
  if (!std::ranges::is_sorted(referenced, {}, &room::z)) std::ranges::stable_sort(referenced, {}, &room::z);
  const std::int64_t originX = cell.cellX * cell.cellSize;
  const std::int64_t originY = cell.cellY * cell.cellSize;

  for (auto levelBegin = referenced.begin(); levelBegin != referenced.end();) {
    const std::int32_t level = (*levelBegin)->z;
    const auto levelEnd =
        std::find_if(levelBegin, referenced.end(), [&](const room* member) { return member->z != level; });
    const std::span<const room* const> levelRooms(levelBegin, levelEnd);
    levelBegin = levelEnd;
    for (const roomGroup& group : splitShopRooms(levelRooms, cache)) {
      std::int64_t minX = std::numeric_limits<std::int64_t>::max();
      std::int64_t minY = minX;
      std::int64_t maxX = std::numeric_limits<std::int64_t>::min();
      std::int64_t maxY = maxX;
      bool anyRect = false;
      for (const room* member : group.rooms) {
        for (const rect& area : member->rects) {
          anyRect = true;
          minX = std::min(minX, originX + area.x);
          minY = std::min(minY, originY + area.y);
          // The upper bounds are the far edges, one past the last tile: x 10 with width 5 ends at
          // 15.
          maxX = std::max(maxX, originX + area.x + area.w);
          maxY = std::max(maxY, originY + area.y + area.h);
        }
      }
      // Without a rectangle the bounds still hold their starting extremes, so the group makes no
      // POI.
      if (!anyRect) continue;
      const std::array<double, 4> bounds{static_cast<double>(minX), static_cast<double>(minY),
                                         static_cast<double>(maxX), static_cast<double>(maxY)};

      std::vector<std::string> names;
      names.reserve(group.rooms.size());
      for (const room* member : group.rooms) names.push_back(member->name);
      // Sorted before classifying and later moved into the POI, so its room list does not depend
      // on reference order. A name shared by two rooms stays in twice.
      std::ranges::sort(names);
      const Classification kind =
          group.key == sharedKey ? Classification{"Other", sharedSubtype} : cache.classify(names);
      const LabelPoint label =
          labelPosition(group.rooms, kind.category, kind.subtype, originX, originY, bounds, cache);

      catalog::POI& poi = out.emplace_back();
      // Building 3 on level 1 of cell 40,12 from source "base" gets "base:40:12:3:1". The group
      // key, when there is one, follows as a sixth part and keeps the POIs of a split level apart.
      poi.ID = fmt::format("{}:{}:{}:{}:{}", cell.source, cell.cellX, cell.cellY, index, level);
      if (!group.key.empty()) poi.ID.append(":").append(group.key);
      poi.Name = kind.subtype;
      poi.Category = kind.category;
      poi.Subtype = kind.subtype;
      poi.X = label.x;
      poi.Y = label.y;
      poi.Z = level;
      poi.Source = cell.source;
      poi.Rooms = std::move(names);
      poi.Bounds = bounds;
    }
  }
}

}  // namespace wardmere::world
