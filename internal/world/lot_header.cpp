// Reads a cell header's tile names and levels with the header reader's checked cursor.
#include "internal/world/lot_header.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "internal/world/header.hpp"

namespace wardmere::world {

namespace {

constexpr std::string_view magic = "LOTH";
constexpr std::int32_t loadedLevels41 = 8;
constexpr std::int32_t lowestLevel = -32;
constexpr std::int32_t highestLevel = 31;

}  // namespace

CellGeometry cellGeometry(std::int64_t build) {
  // Any build other than 41 gets the second geometry. In both, chunkSize × chunksPerSide equals
  // cellSize: 10 × 30 = 300 and 8 × 32 = 256.
  return build == 41 ? CellGeometry{300, 10, 30} : CellGeometry{256, 8, 32};
}

Result<LotHeader> parseLotHeader(std::string_view bytes, std::int64_t build) {
  if (bytes.starts_with(magic)) bytes.remove_prefix(magic.size());
  reader header(bytes);
  const std::int32_t version = header.i();
  if (version != 0 && version != 1) return fail(fmt::format("unsupported lotheader version {}", version));
  if ((build == 42 && version != 1) || (build == 41 && version != 0)) {
    return fail(fmt::format("header version {} does not match configured build {}", version, build));
  }
  LotHeader out;
  const std::int32_t names = header.count();
  // The count cannot exceed the bytes left and is 0 after a failure, so the reservation stays
  // bounded by the input.
  out.tileNames.reserve(static_cast<std::size_t>(names));
  // The names are copied into strings, so the result does not depend on the header bytes staying
  // alive.
  for (std::int32_t index = 0; index < names && !header.err(); ++index) out.tileNames.emplace_back(header.line());
  if (version == 0) header.byte();
  header.i();  // chunk width and height: fixed by the build
  header.i();
  if (version == 0) {
    out.storedLevels = std::max(header.i(), 0);
    out.firstLevel = 0;
    // With 12 levels, 12 are stored and 0 to 7 are loaded. With none, lastLevel becomes -1 and the
    // range is empty.
    out.lastLevel = std::min(out.storedLevels, loadedLevels41) - 1;
  } else {
    const std::int32_t minLevel = header.i();
    const std::int32_t maxLevel = header.i();
    out.firstLevel = std::max(minLevel, lowestLevel);
    out.lastLevel = std::min(maxLevel, highestLevel);
    // Levels -40 to 3 are clamped to -32 to 3, which makes 36; a reversed range such as 5 to 2
    // gives 0.
    out.storedLevels = std::max(out.lastLevel - out.firstLevel + 1, 0);
  }
  out.roomCount = header.count();
  // One check covers all the reads above, since the cursor keeps its first failure.
  if (header.err()) return fail(Error::wrap("malformed header", *header.err()));
  return out;
}

}  // namespace wardmere::world
