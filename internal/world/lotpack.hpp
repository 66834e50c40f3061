// The .lotpack reader: every square of every loaded level of a cell, with its room and tile indices.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/lot_header.hpp"

namespace wardmere::world {

// One square that holds tiles. x and y are cell-local.
struct LotSquare {
  std::int32_t level = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t room = -1;  // index of a header room, or -1
  std::uint32_t firstTile = 0;  // into LotChunk::tiles
  std::uint32_t tileCount = 0;
};

// The squares of one chunk that hold tiles, in file order.
struct LotChunk {
  std::int32_t chunkX = 0;
  std::int32_t chunkY = 0;
  std::vector<LotSquare> squares;
  std::vector<std::int32_t> tiles;  // every square's tile indices, bottom-up

  std::span<const std::int32_t> tilesOf(const LotSquare& square) const {
    return std::span(tiles).subspan(square.firstTile, square.tileCount);
  }
};

// Reads a lotpack of `build` whose header is `header`. Each chunk that passes
// every check (its offset inside the file, every count and run inside the
// bytes, every room and tile index inside the header's lists) is handed to
// `chunk`; a chunk that fails is left out and its reason, "chunk <i>: …",
// appended to `badChunks`. Fails only when the file as a whole cannot be a
// lotpack (too short for its offset table, an unknown version).
Status readLotpack(std::string_view bytes, std::int64_t build, const LotHeader& header,
                   const std::function<void(const LotChunk&)>& chunk, std::vector<std::string>& badChunks);

}  // namespace wardmere::world
