// Builds lotpack and chunkdata bytes for the tests.
#include "tests/unit/world/lot_builder.hpp"

#include "tests/unit/world/header_builder.hpp"

namespace wardmere::testing {

namespace {

// Packs squares described by a callback into two binary formats, taking chunk size and grid from
// one lookup by build. The lotpack builder reserves a zeroed offset table, then walks the chunks
// and patches each entry just before that chunk's bytes are appended. The chunkdata builder needs
// no table, as its records follow one another and each starts with its type.
struct Layout {
  int chunkSize;
  int chunksPerSide;
};

Layout layoutOf(std::int64_t build) { return build == 41 ? Layout{10, 30} : Layout{8, 32}; }

// Overwrites eight bytes in place, lowest first, so the string must already reach at + 8.
void putInt64(std::string& bytes, std::size_t at, std::uint64_t value) {
  for (int index = 0; index < 8; ++index) bytes[at + static_cast<std::size_t>(index)] = static_cast<char>(value >> (index * 8) & 0xFF);
}

}  // namespace

// The table starts after the 4-byte chunk count, or after magic, version and chunk size (12
// bytes).
std::size_t lotpackOffsetEntry(std::int64_t build, std::size_t index) { return (build == 41 ? 4 : 12) + index * 8; }

std::string buildLotpack(std::int64_t build, std::int32_t firstLevel, std::int32_t lastLevel, const SquareAt& square) {
  const Layout layout = layoutOf(build);
  const std::size_t chunks = static_cast<std::size_t>(layout.chunksPerSide) * layout.chunksPerSide;
  ByteWriter head;
  if (build == 42) head.raw("LOTP").i32(1).i32(layout.chunkSize);
  else head.i32(static_cast<std::int32_t>(chunks));
  std::string bytes = head.bytes();
  bytes.append(chunks * 8, '\0');
  for (std::size_t index = 0; index < chunks; ++index) {
    putInt64(bytes, lotpackOffsetEntry(build, index), bytes.size());
    // Chunks go down a column first: with 32 per side, index 1 is (0, 1) and index 33 is (1, 1).
    // Chunkdata goes along x first.
    const std::int32_t chunkX = static_cast<std::int32_t>(index / static_cast<std::size_t>(layout.chunksPerSide));
    const std::int32_t chunkY = static_cast<std::int32_t>(index % static_cast<std::size_t>(layout.chunksPerSide));
    ByteWriter chunk;
    std::int32_t emptyRun = 0;
    const auto endRun = [&] {
      if (emptyRun > 0) chunk.i32(-1).i32(emptyRun);
      emptyRun = 0;
    };
    for (std::int32_t level = firstLevel; level <= lastLevel; ++level) {
      for (std::int32_t x = 0; x < layout.chunkSize; ++x) {
        for (std::int32_t y = 0; y < layout.chunkSize; ++y) {
          const LotSquareSpec spec = square(level, chunkX * layout.chunkSize + x, chunkY * layout.chunkSize + y);
          if (spec.tiles.empty()) {
            ++emptyRun;
            continue;
          }
          endRun();
          // The count includes the room, so two tiles give 3, room, tile, tile.
          chunk.i32(static_cast<std::int32_t>(spec.tiles.size()) + 1).i32(spec.room);
          for (const std::int32_t tile : spec.tiles) chunk.i32(tile);
        }
      }
    }
    // Writes the run that reaches the chunk's end; an empty build-42 chunk of two levels is just
    // -1, 128.
    endRun();
    bytes.append(chunk.bytes());
  }
  return bytes;
}

std::string buildChunkData(std::int64_t build, const std::function<std::uint8_t(std::int32_t x, std::int32_t y)>& bitsAt) {
  const Layout layout = layoutOf(build);
  std::string bytes{'\0', '\1'};
  for (std::int32_t chunkY = 0; chunkY < layout.chunksPerSide; ++chunkY) {
    for (std::int32_t chunkX = 0; chunkX < layout.chunksPerSide; ++chunkX) {
      std::string squares;
      for (std::int32_t y = 0; y < layout.chunkSize; ++y) {
        for (std::int32_t x = 0; x < layout.chunkSize; ++x) {
          squares.push_back(static_cast<char>(bitsAt(chunkX * layout.chunkSize + x, chunkY * layout.chunkSize + y)));
        }
      }
      const bool uniform = squares.find_first_not_of(squares.front()) == std::string::npos;
      // Uniform 0, 1, 8 and 16 become types 0, 1, 3 and 4 without square bytes; other patterns,
      // even a uniform 5, are type 2 with every square written out.
      const char type = !uniform ? 2 : squares.front() == 0 ? 0 : squares.front() == 1 ? 1 : squares.front() == 8 ? 3 : squares.front() == 16 ? 4 : 2;
      bytes.push_back(type);
      if (type == 2) bytes.append(squares);
    }
  }
  return bytes;
}

}  // namespace wardmere::testing
