// Builds lotpack and chunkdata bytes for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes lotpack and chunkdata bytes of both builds for tests and benchmark
// maps, as the game's own writer lays them out.
namespace wardmere::testing {

// What stands on one square: its room (-1 outside) and its tile indices
// bottom-up; no tiles is an empty square.
struct LotSquareSpec {
  std::int32_t room = -1;
  std::vector<std::int32_t> tiles;
};

// The square at cell-local (x, y) of `level`.
using SquareAt = std::function<LotSquareSpec(std::int32_t level, std::int32_t x, std::int32_t y)>;

// A lotpack of build 41 (900 chunks of 10 × 10, no magic) or 42 ("LOTP",
// version 1, 1024 chunks of 8 × 8) holding levels firstLevel … lastLevel.
// Empty squares are written as runs, which go on across columns and levels.
std::string buildLotpack(std::int64_t build, std::int32_t firstLevel, std::int32_t lastLevel, const SquareAt& square);

// Byte position of chunk `index`'s offset entry in such a lotpack.
std::size_t lotpackOffsetEntry(std::int64_t build, std::size_t index);

// A chunkdata file whose square (x, y) has the bits `bitsAt` gives; chunks of
// one bit pattern that has a record type of its own are written as that type.
std::string buildChunkData(std::int64_t build, const std::function<std::uint8_t(std::int32_t x, std::int32_t y)>& bitsAt);

}  // namespace wardmere::testing
