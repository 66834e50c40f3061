// Decoding a cell's header, lotpack and chunkdata into its grid, and the grid's compressed form.
#include "internal/world/cell_grid.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>
#include <zlib.h>

#include "internal/common/read_file.hpp"
#include "internal/world/chunkdata.hpp"
#include "internal/world/lot_header.hpp"
#include "internal/world/lotpack.hpp"

namespace wardmere::world {

namespace {

// Builds a cell's grid of squares from its files and converts that grid to and from a compressed
// byte form. decodeCell parses the header first, because the lotpack is read against it and tile
// numbers index its tile names; the squares then pass through levelsBuilder into the grid, and
// chunkdata adds wall edges last. A header or lotpack that cannot be read fails the cell, while
// bad chunks and chunkdata trouble only add warnings. Both levelsBuilder and decodeGrid keep
// floors ascending, which CellGrid::level needs for its binary search.
constexpr std::size_t maxHeaderBytes = 64u << 20;
constexpr std::size_t maxLotpackBytes = 1u << 30;
constexpr std::size_t maxChunkDataBytes = 16u << 20;
constexpr std::string_view gridMagic = "WMG1";

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

Result<std::string> readLimited(const std::string& path, std::size_t limit) {
  // One byte more than the limit is requested, so that a file of exactly the limit can be told
  // from a longer one.
  Result<std::string> bytes = fs::readFile(path, limit + 1);
  if (!bytes) return bytes;
  if (bytes->size() > limit) return fail(fmt::format("{}: larger than {} MiB", baseName(path), limit >> 20));
  return bytes;
}

// Levels of a grid under construction, created when a square first lands on them.
class levelsBuilder {
 public:
  explicit levelsBuilder(int size) : size_(size) {}

  GridSquare& at(std::int32_t level, std::int32_t x, std::int32_t y) {
    auto found = std::ranges::lower_bound(floors_, level);
    // Taken before the insert below, which invalidates `found`. The same index serves both
    // vectors, since floors_ and levels_ run in parallel.
    const auto index = static_cast<std::size_t>(found - floors_.begin());
    if (found == floors_.end() || *found != level) {
      floors_.insert(found, level);
      levels_.insert(levels_.begin() + static_cast<std::ptrdiff_t>(index),
                     std::vector<GridSquare>(static_cast<std::size_t>(size_) * size_, 0));
    }
    // Squares are stored row by row: with size 256, x 3 and y 2 land at index 515. Placing a
    // square twice keeps the later value.
    return levels_[index][static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * size_];
  }

  // Moves the levels out, so it belongs after the last call of at().
  void into(CellGrid& grid) {
    grid.floors = std::move(floors_);
    grid.levels = std::move(levels_);
  }

 private:
  int size_;
  std::vector<std::int32_t> floors_;
  std::vector<std::vector<GridSquare>> levels_;
};

}  // namespace

// Returns null for a floor the grid does not have. Otherwise the pointer leads to size × size
// squares owned by the grid.
const GridSquare* CellGrid::level(std::int32_t floor) const {
  const auto found = std::ranges::lower_bound(floors, floor);
  if (found == floors.end() || *found != floor) return nullptr;
  return levels[static_cast<std::size_t>(found - floors.begin())].data();
}

Result<DecodedCell> decodeCell(const CellFiles& files, std::int64_t build) {
  const CellGeometry geometry = cellGeometry(build);
  DecodedCell out;
  out.grid.X = files.X;
  out.grid.Y = files.Y;
  out.grid.size = geometry.cellSize;

  Result<std::string> headerBytes = readLimited(files.header, maxHeaderBytes);
  if (!headerBytes) return std::unexpected(std::move(headerBytes.error()));
  Result<LotHeader> header = parseLotHeader(*headerBytes, build);
  if (!header) return fail(Error::wrap(baseName(files.header), std::move(header.error())));
  // The raw bytes are released before the lotpack, which may be far larger, is loaded. From here
  // on only the parsed header is used.
  headerBytes->clear();
  headerBytes->shrink_to_fit();

  if (files.lotpack.empty()) return fail(fmt::format("{}: no lotpack beside it", baseName(files.header)));
  Result<std::string> lotpack = readLimited(files.lotpack, maxLotpackBytes);
  if (!lotpack) return std::unexpected(std::move(lotpack.error()));

  // Each tile name is classified once here, so the squares below only look up their kinds by tile
  // number.
  std::vector<SquareKind> tileKinds;
  tileKinds.reserve(header->tileNames.size());
  for (const std::string& name : header->tileNames) tileKinds.push_back(classifyTile(name));

  levelsBuilder levels(geometry.cellSize);
  std::vector<SquareKind> kinds;
  std::vector<std::string> badChunks;
  const auto place = [&](const LotChunk& chunk) {
    for (const LotSquare& square : chunk.squares) {
      // The one buffer is reused for all squares, which spares an allocation per square; it must
      // be emptied first, or the kinds of the previous square would count too.
      kinds.clear();
      for (const std::int32_t tile : chunk.tilesOf(square)) kinds.push_back(tileKinds[static_cast<std::size_t>(tile)]);
      // A room number of -1 means that the square lies in no room.
      const bool inRoom = square.room != -1;
      levels.at(square.level, square.x, square.y) = gridSquare(squareKind(kinds, inRoom), groundKind(kinds, inRoom));
    }
  };
  if (Status read = readLotpack(*lotpack, build, *header, place, badChunks); !read) {
    return fail(Error::wrap(baseName(files.lotpack), std::move(read.error())));
  }
  // Bad chunks do not fail the cell: the rest of the grid is kept, and a single warning gives
  // their number and the first message.
  if (!badChunks.empty()) {
    out.warnings.push_back(fmt::format("{}: {} bad chunks, the first: {}", baseName(files.lotpack),
                                       badChunks.size(), badChunks.front()));
  }
  levels.into(out.grid);

  if (files.chunkdata.empty()) {
    out.warnings.push_back(fmt::format("{}: no chunkdata beside it, walls drawn as whole squares",
                                       baseName(files.lotpack)));
    return out;
  }
  Result<std::string> chunkBytes = readLimited(files.chunkdata, maxChunkDataBytes);
  // A failed read is passed on as the error of `bits`, so reading and parsing trouble share the
  // warning below.
  Result<std::vector<std::uint8_t>> bits =
      chunkBytes ? parseChunkData(*chunkBytes, geometry) : std::unexpected(std::move(chunkBytes.error()));
  if (!bits) {
    out.warnings.push_back(Error::wrap(baseName(files.chunkdata), std::move(bits.error())).text());
    return out;
  }
  // The wall bits are applied to level 0 only, so a cell without that level is already finished.
  if (out.grid.level(0) == nullptr) return out;
  std::vector<GridSquare>& ground =
      out.grid.levels[static_cast<std::size_t>(std::ranges::find(out.grid.floors, 0) - out.grid.floors.begin())];
  for (std::size_t index = 0; index < ground.size(); ++index) {
    // A square that is still 0 gets no edges and stays 0. The same index is used for both lists,
    // so the wall bits must be in the grid's row order.
    if (ground[index] == 0) continue;
    if ((*bits)[index] & squareWallNorth) ground[index] |= edgeNorth;
    if ((*bits)[index] & squareWallWest) ground[index] |= edgeWest;
  }
  return out;
}

// Magic, cell x and y, size, level count, then per level its number, its
// compressed length and its zlib stream of size² squares (host byte order:
// the grid is a cache on the machine that wrote it).
std::string encodeGrid(const CellGrid& grid) {
  std::string out(gridMagic);
  // Writes the value's own bytes, so its type sets the field width. The casts below must match the
  // types decodeGrid reads into.
  const auto append = [&](auto value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
  append(grid.X);
  append(grid.Y);
  append(static_cast<std::int32_t>(grid.size));
  append(static_cast<std::int32_t>(grid.floors.size()));
  std::string packed;
  for (std::size_t index = 0; index < grid.floors.size(); ++index) {
    const auto* raw = reinterpret_cast<const Bytef*>(grid.levels[index].data());
    const uLong rawSize = static_cast<uLong>(grid.levels[index].size() * sizeof(GridSquare));
    // Starts as the largest size the stream can take, which sizes the buffer; compress2 then
    // replaces it with the actual length, and only that many bytes are appended.
    uLongf packedSize = compressBound(rawSize);
    packed.resize(packedSize);
    // Level 1 is zlib's fastest setting, trading some size for speed.
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw, rawSize, 1);
    append(grid.floors[index]);
    append(static_cast<std::uint32_t>(packedSize));
    out.append(packed.data(), packedSize);
  }
  return out;
}

Result<CellGrid> decodeGrid(std::string_view bytes) {
  const auto broken = [] { return fail("cell grid: damaged"); };
  if (!bytes.starts_with(gridMagic)) return broken();
  std::size_t position = gridMagic.size();
  const auto take = [&](auto& value) {
    // position never passes the end, so this subtraction cannot wrap around. Comparing what is
    // left also avoids adding to position before the check.
    if (bytes.size() - position < sizeof value) return false;
    std::memcpy(&value, bytes.data() + position, sizeof value);
    position += sizeof value;
    return true;
  };
  CellGrid grid;
  std::int32_t size = 0;
  std::int32_t count = 0;
  if (!take(grid.X) || !take(grid.Y) || !take(size) || !take(count)) return broken();
  // Checked before anything is allocated, so damaged numbers cannot ask for huge levels. A size of
  // 300 means 90,000 squares per level.
  if ((size != 300 && size != 256) || count < 0 || count > 64) return broken();
  grid.size = size;
  const std::size_t squares = static_cast<std::size_t>(size) * size;
  for (std::int32_t index = 0; index < count; ++index) {
    std::int32_t floor = 0;
    std::uint32_t packedSize = 0;
    if (!take(floor) || !take(packedSize) || bytes.size() - position < packedSize) return broken();
    // Floors must rise strictly; a repeated or misplaced one would break the binary search in
    // CellGrid::level.
    if (!grid.floors.empty() && floor <= grid.floors.back()) return broken();
    std::vector<GridSquare>& level = grid.levels.emplace_back(squares);
    uLongf rawSize = static_cast<uLongf>(squares * sizeof(GridSquare));
    // rawSize goes in as the room available and comes back as the bytes produced. A stream that is
    // too long fails in uncompress, and one that is too short is caught by the comparison.
    if (uncompress(reinterpret_cast<Bytef*>(level.data()), &rawSize,
                   reinterpret_cast<const Bytef*>(bytes.data() + position), packedSize) != Z_OK ||
        rawSize != squares * sizeof(GridSquare)) {
      return broken();
    }
    position += packedSize;
    grid.floors.push_back(floor);
  }
  return grid;
}

}  // namespace wardmere::world
