// Reading lotpack chunks, every value checked before it is used.
// Lotpack chunks: an offset table, then per chunk the squares level by level,
// x outer and y inner, with runs of empty squares that may cross columns and
// levels. Nothing read from the file is used before it is checked.
#include "internal/world/lotpack.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace wardmere::world {

namespace {

constexpr std::string_view magic = "LOTP";
// Real squares carry 1–12 tiles; anything near this is damage.
constexpr std::int32_t maxTilesPerSquare = 1024;

// A cursor that reports the end of data by its return value and keeps no error. The starting
// position must not lie past the end, or the unsigned subtraction in next and remaining would wrap
// to a huge size.
class cursor {
 public:
  cursor(std::string_view bytes, std::size_t position) : bytes_(bytes), position_(position) {}

  // False once the bytes ran out.
  bool next(std::int32_t& value) {
    if (bytes_.size() - position_ < 4) return false;
    std::uint32_t bits = 0;
    // Going from the highest byte down builds a little-endian value: 2C 01 00 00 becomes
    // 0x0000012C, or 300. On failure neither value nor position changes.
    for (int index = 3; index >= 0; --index) {
      bits = bits << 8 | static_cast<unsigned char>(bytes_[position_ + static_cast<std::size_t>(index)]);
    }
    value = static_cast<std::int32_t>(bits);
    position_ += 4;
    return true;
  }
  std::size_t remaining() const { return bytes_.size() - position_; }

 private:
  std::string_view bytes_;
  std::size_t position_;
};

// Yields 0 when fewer than four bytes remain, so readLotpack checks the size before calling it.
std::int32_t littleEndianAt(std::string_view bytes, std::size_t position) {
  std::int32_t value = 0;
  cursor(bytes, position).next(value);
  return value;
}

// Reads chunk `index` starting at `offset` into `out`; the failure's reason otherwise.
Result<void> readChunk(std::string_view bytes, std::size_t offset, const CellGeometry& geometry,
                       const LotHeader& header, LotChunk& out) {
  cursor in(bytes, offset);
  const auto truncated = [] { return fail("unexpected end of data"); };
  const std::int32_t tileNames = static_cast<std::int32_t>(header.tileNames.size());
  // Declared outside the loops so that a run of empty squares carries on into the next column and
  // level. Squares covered by a run take no bytes of their own.
  std::int64_t emptyLeft = 0;
  for (std::int32_t level = header.firstLevel; level <= header.lastLevel; ++level) {
    for (std::int32_t x = 0; x < geometry.chunkSize; ++x) {
      for (std::int32_t y = 0; y < geometry.chunkSize; ++y) {
        if (emptyLeft > 0) {
          --emptyLeft;
          continue;
        }
        std::int32_t count = 0;
        if (!in.next(count)) return truncated();
        if (count == -1) {
          std::int32_t run = 0;
          if (!in.next(run)) return truncated();
          // The run counts this square too.
          emptyLeft = std::max<std::int64_t>(run, 1) - 1;
          continue;
        }
        // The count includes the room entry, so 1 would mean no tiles; neither value is followed
        // by more integers for this square.
        if (count == 0 || count == 1) continue;
        if (count < 0 || count > maxTilesPerSquare) return fail(fmt::format("square of {} entries", count));
        // This covers the whole square, which is why the results of the next calls below can be
        // ignored.
        if (static_cast<std::size_t>(count) * 4 > in.remaining()) return truncated();
        LotSquare& square = out.squares.emplace_back();
        square.level = level;
        // Chunk-local positions become cell-local: in a chunk with chunkX 3 and size 8, x = 4
        // becomes 28.
        square.x = out.chunkX * geometry.chunkSize + x;
        square.y = out.chunkY * geometry.chunkSize + y;
        in.next(square.room);
        if (square.room < -1 || square.room >= header.roomCount) {
          return fail(fmt::format("room {} past the {} rooms", square.room, header.roomCount));
        }
        // An index is stored, not a pointer, because tiles may move as it grows. It must be taken
        // before this square's tiles are added: a count of 4 then means three tiles from here on.
        square.firstTile = static_cast<std::uint32_t>(out.tiles.size());
        square.tileCount = static_cast<std::uint32_t>(count - 1);
        for (std::int32_t index = 1; index < count; ++index) {
          std::int32_t tile = 0;
          in.next(tile);
          if (tile < 0 || tile >= tileNames) {
            return fail(fmt::format("tile index {} past the {} tile names", tile, tileNames));
          }
          out.tiles.push_back(tile);
        }
      }
    }
  }
  return {};
}

}  // namespace

Status readLotpack(std::string_view bytes, std::int64_t build, const LotHeader& header,
                   const std::function<void(const LotChunk&)>& chunk, std::vector<std::string>& badChunks) {
  const CellGeometry geometry = cellGeometry(build);
  const auto tooShort = [&] { return fail(fmt::format("lotpack of {} bytes too short for its offset table", bytes.size())); };
  // The offset table starts at byte 4, or at byte 12 when the magic is followed by version 1.
  std::size_t table = 4;
  if (build == 42 && bytes.starts_with(magic)) {
    if (bytes.size() < 8) return tooShort();
    const std::int32_t version = littleEndianAt(bytes, magic.size());
    if (version != 0 && version != 1) {
      return fail(fmt::format("unsupported lotpack version {}", version));
    }
    if (version == 1) table = 12;
  }
  const std::size_t chunks = static_cast<std::size_t>(geometry.chunksPerSide) * geometry.chunksPerSide;
  // Entries are 8 bytes, so build 41 needs 4 + 900 × 8 = 7,204 bytes, and a version 1 file of
  // build 42 needs 12 + 1,024 × 8 = 8,204.
  const std::size_t tableEnd = table + chunks * 8;
  if (bytes.size() < tableEnd) return tooShort();

  LotChunk current;
  for (std::size_t index = 0; index < chunks; ++index) {
    // The game reads the low half of each 64-bit entry.
    const std::int64_t offset = littleEndianAt(bytes, table + index * 8);
    // The table runs through y first: with 32 chunks per side, index 35 is chunkX 1, chunkY 3.
    current.chunkX = static_cast<std::int32_t>(index / static_cast<std::size_t>(geometry.chunksPerSide));
    current.chunkY = static_cast<std::int32_t>(index % static_cast<std::size_t>(geometry.chunksPerSide));
    // One LotChunk is reused to keep its allocated memory, so a callback that needs the data later
    // must copy it. Clearing also drops what a failed chunk left behind.
    current.squares.clear();
    current.tiles.clear();
    // readChunk relies on this range check for its cursor's starting position. A negative offset
    // fails it too, being below tableEnd.
    Result<void> read = offset < static_cast<std::int64_t>(tableEnd) || offset > static_cast<std::int64_t>(bytes.size())
                            ? fail(fmt::format("offset {} outside the file's {} bytes of chunks", offset, bytes.size()))
                            : readChunk(bytes, static_cast<std::size_t>(offset), geometry, header, current);
    if (!read) {
      badChunks.push_back(fmt::format("chunk {}: {}", index, read.error().text()));
      continue;
    }
    chunk(current);
  }
  return {};
}

}  // namespace wardmere::world
