// The lotpack, chunkdata and header-levels readers against crafted input:
// each damage in a chunk has its reason and spoils only that chunk; runs of
// empty squares cross columns and levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/world/chunkdata.hpp"
#include "internal/world/lot_header.hpp"
#include "internal/world/lotpack.hpp"
#include "tests/unit/world/header_builder.hpp"
#include "tests/unit/world/lot_builder.hpp"

namespace wardmere::world {
namespace {

// A build-42 header of three tile names and two rooms, levels -1 … 0.
LotHeader twoLevels() {
  LotHeader header;
  // The limits the damage cases press against: tile indices 0 to 2 and rooms 0 to 1 are valid,
  // with -1 for outside.
  header.tileNames = {"a_0", "b_0", "c_0"};
  header.firstLevel = -1;
  header.lastLevel = 0;
  header.roomCount = 2;
  return header;
}

// An empty build-42 lotpack whose chunk 0 is `chunk` (integers) instead.
std::string withFirstChunk(const std::vector<std::int32_t>& chunk) {
  std::string bytes = testing::buildLotpack(42, -1, 0, [](std::int32_t, std::int32_t, std::int32_t) {
    return testing::LotSquareSpec{};
  });
  // The new chunk goes at the end of the file and only entry 0 is pointed there. Replacing the old
  // bytes in place could change their length and shift the other 1023 chunks away from their
  // offsets.
  const std::size_t offset = bytes.size();
  for (int index = 0; index < 8; ++index) {
    bytes[testing::lotpackOffsetEntry(42, 0) + static_cast<std::size_t>(index)] = static_cast<char>(offset >> (index * 8) & 0xFF);
  }
  testing::ByteWriter tail;
  for (const std::int32_t value : chunk) tail.i32(value);
  return bytes + tail.bytes();
}

struct Read {
  std::vector<LotChunk> chunks;
  std::vector<std::string> bad;
};

// Expects the read as a whole to succeed even when chunks are damaged, since those are reported
// through `bad`. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
Read readAll(std::string_view bytes, const LotHeader& header) {
  Read out;
  const Status read = readLotpack(bytes, 42, header, [&](const LotChunk& chunk) { out.chunks.push_back(chunk); }, out.bad);
  EXPECT_TRUE(read) << read.error().text();
  return out;
}

// Square 63 of a level is x 7, y 7, as 7 * 8 + 7 = 63, so the run of 63 stops just before it. The
// entry 3, 1, 2, 0 is then room 1 with tiles 2 and 0, and the next entry falls on square 64, the
// first of level 0. Only 63 squares remain after that one, yet the closing run of 70 must not
// count as damage.
TEST(Lotpack, RunsCrossColumnsAndLevels) {
  // Level -1: 63 empty squares, then (7, 7); level 0: (0, 0), then a run of
  // 70 that runs past the chunk's end.
  const Read read = readAll(withFirstChunk({-1, 63, 3, 1, 2, 0, 2, -1, 1, -1, 70}), twoLevels());
  ASSERT_EQ(read.bad, std::vector<std::string>{});
  // The other 1023 chunks hold no filled square but are still handed to the callback.
  ASSERT_EQ(read.chunks.size(), 1024u);
  const LotChunk& first = read.chunks.front();
  ASSERT_EQ(first.squares.size(), 2u);
  EXPECT_EQ(first.squares[0].level, -1);
  EXPECT_EQ(first.squares[0].x, 7);
  EXPECT_EQ(first.squares[0].y, 7);
  EXPECT_EQ(first.squares[0].room, 1);
  EXPECT_EQ(std::vector<std::int32_t>(first.tilesOf(first.squares[0]).begin(), first.tilesOf(first.squares[0]).end()),
            (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(first.squares[1].level, 0);
  EXPECT_EQ(first.squares[1].x, 0);
  EXPECT_EQ(first.squares[1].room, -1);
  // Chunk 33 is chunk (1, 1): its squares start at (8, 8).
  EXPECT_EQ(read.chunks[33].chunkX, 1);
  EXPECT_EQ(read.chunks[33].chunkY, 1);
}

TEST(Lotpack, DamagedChunksAreLeftOutWithTheirReason) {
  // Each case breaks one rule of the entry format: count, room, then count - 1 tiles. In 3, 0, 1
  // the count promises two tiles and only one follows. Rooms are tried just outside both ends of
  // the valid range, 2 and -2, and the tile index at 3, the number of names. The huge counts must
  // be refused as counts, not reported as missing data.
  const struct {
    std::vector<std::int32_t> chunk;
    std::string reason;
  } cases[] = {
      {{3, 0, 1}, "chunk 0: unexpected end of data"},                  // a tile short
      {{-1}, "chunk 0: unexpected end of data"},                       // a run without its length
      {{3, 2, 0, 0}, "chunk 0: room 2 past the 2 rooms"},
      {{3, -2, 0, 0}, "chunk 0: room -2 past the 2 rooms"},
      {{3, -1, 0, 3}, "chunk 0: tile index 3 past the 3 tile names"},
      {{2, -1, -5}, "chunk 0: tile index -5 past the 3 tile names"},
      {{-7}, "chunk 0: square of -7 entries"},
      {{5000, -1}, "chunk 0: square of 5000 entries"},
      {{2'000'000'000, -1}, "chunk 0: square of 2000000000 entries"},
  };
  for (const auto& [chunk, reason] : cases) {
    const Read read = readAll(withFirstChunk(chunk), twoLevels());
    EXPECT_EQ(read.bad, std::vector<std::string>{reason});
    // One less than 1024: the damaged chunk is not handed over in part, and the chunks after it
    // are still read.
    EXPECT_EQ(read.chunks.size(), 1023u);
  }
  // An offset into the offset table itself, and one past the end.
  for (const std::uint32_t offset : {8u, 1u << 30}) {
    std::string bytes = withFirstChunk({});
    // Byte 12 is where entry 0 starts in build 42. Only its low four bytes are replaced; the high
    // four are already zero because the file is far smaller than 4 GiB. The table ends at 12 +
    // 1024 * 8 = 8204, so offset 8 lies before the chunks.
    for (int index = 0; index < 4; ++index) bytes[12 + static_cast<std::size_t>(index)] = static_cast<char>(offset >> (index * 8));
    EXPECT_EQ(readAll(bytes, twoLevels()).bad,
              std::vector<std::string>{"chunk 0: offset " + std::to_string(offset) + " outside the file's " +
                                       std::to_string(bytes.size()) + " bytes of chunks"});
  }
}

TEST(Lotpack, WholeFileFailures) {
  std::vector<std::string> bad;
  // Returns "read" on success, so a file that is wrongly accepted shows up as a plain text
  // mismatch.
  const auto failure = [&](std::string_view bytes, std::int64_t build) {
    const Status read = readLotpack(bytes, build, twoLevels(), [](const LotChunk&) {}, bad);
    return read ? std::string("read") : read.error().text();
  };
  EXPECT_EQ(failure(std::string("LOTP\2\0\0\0", 8), 42), "unsupported lotpack version 2");
  EXPECT_EQ(failure("LOTP", 42), "lotpack of 4 bytes too short for its offset table");
  // One byte short of what build 41 needs: 4 + 900 * 8 = 7204.
  EXPECT_EQ(failure(std::string(7203, '\0'), 41), "lotpack of 7203 bytes too short for its offset table");
  // These failures concern the file, so no chunk may be blamed for them.
  EXPECT_EQ(bad, std::vector<std::string>{});
}

TEST(LotHeaderLevels, LevelsTheGameLoads) {
  // In the version 0 rows the second number is a count of levels, so 3 gives levels 0 to 2. In the
  // version 1 rows the last two numbers are the first and last level, each clamped to its own
  // limit: -40 becomes -32 and 40 becomes 31. A range with first above last is passed through and
  // is no error.
  const struct {
    std::int32_t version;
    testing::HeaderLevels levels;
    std::int32_t first;
    std::int32_t last;
  } cases[] = {
      {0, {10, 15, 0, 0}, 0, 7},     // build 41 loads at most 8 of its levels
      {0, {10, 3, 0, 0}, 0, 2},
      {1, {8, 0, -3, 2}, -3, 2},
      {1, {8, 0, -40, 40}, -32, 31},  // the game's limits
      {1, {8, 0, 1, 0}, 1, 0},        // nothing to read
  };
  for (const auto& [version, levels, first, last] : cases) {
    testing::Header header;
    header.version = version;
    header.strings = {"a_0"};
    header.levels = levels;
    header.rooms = {{"kitchen", 0, {{0, 0, 1, 1}}, 0}};
    const Result<LotHeader> read = parseLotHeader(testing::buildHeader(header), version == 0 ? 41 : 42);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->firstLevel, first);
    EXPECT_EQ(read->lastLevel, last);
    EXPECT_EQ(read->tileNames, std::vector<std::string>{"a_0"});
    EXPECT_EQ(read->roomCount, 1);
  }
  testing::Header build41;
  build41.version = 0;
  EXPECT_EQ(parseLotHeader(testing::buildHeader(build41), 42).error().text(),
            "header version 0 does not match configured build 42");
}

TEST(ChunkData, RecordsFillTheirChunksInRowOrder) {
  const CellGeometry geometry = cellGeometry(42);
  // Square (x, y) of chunk (1, 0) — the second record — is mixed; the rest uniform by chunk row.
  const std::string bytes = testing::buildChunkData(42, [](std::int32_t x, std::int32_t y) -> std::uint8_t {
    // x + y varies inside the chunk, which forces a record with all 64 squares and would expose
    // swapped or shifted squares. Square (9, 3) must come back as 12.
    if (x / 8 == 1 && y / 8 == 0) return static_cast<std::uint8_t>(x + y);
    // Chunk rows 1, 2 and 3 and the remaining rows give the four uniform record types, so one file
    // covers all five.
    return y / 8 == 1 ? 8 : y / 8 == 2 ? 16 : y / 8 == 3 ? 1 : 0;
  });
  const Result<std::vector<std::uint8_t>> squares = parseChunkData(bytes, geometry);
  ASSERT_TRUE(squares) << squares.error().text();
  // The parsed squares form one row-major array for the whole cell, 32 * 8 = 256 wide, not chunk
  // after chunk as in the file.
  const auto at = [&](int x, int y) { return (*squares)[static_cast<std::size_t>(x + y * 256)]; };
  EXPECT_EQ(at(9, 3), 12);
  EXPECT_EQ(at(3, 9), squareWater);
  EXPECT_EQ(at(200, 17), squareRoom);
  EXPECT_EQ(at(255, 31), squareSolid);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(bytes.size(), 2 + 1024 + 64u);  // one mixed record, the rest one byte

  // The lengths are given explicitly because the literals contain zero bytes, at which a plain C
  // string would end. After the two version bytes, 0, 2, 1 is a uniform chunk 0 and a mixed chunk
  // 1 with one of its 64 squares. The last case drops the single type byte of the final chunk.
  const struct {
    std::string bytes;
    std::string error;
  } broken[] = {
      {std::string("\0\2", 2), "chunkdata: unsupported version 2"},
      {std::string("\0", 1), "chunkdata: unexpected end of data"},
      {std::string("\0\1\0\2\1", 5), "chunkdata: chunk 1: unexpected end of data"},
      {std::string("\0\1\0\0\5", 5), "chunkdata: chunk 2: unknown record type 5"},
      {bytes.substr(0, bytes.size() - 1), "chunkdata: chunk 1023: unexpected end of data"},
  };
  for (const auto& [input, error] : broken) {
    const Result<std::vector<std::uint8_t>> read = parseChunkData(input, geometry);
    ASSERT_FALSE(read) << error;
    EXPECT_EQ(read.error().text(), error);
  }
}

}  // namespace
}  // namespace wardmere::world
