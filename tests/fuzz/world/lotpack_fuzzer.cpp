// Fuzz target: the lotpack reader on untrusted bytes.
// The lotpack reader on untrusted bytes: besides the sanitizers, every square
// it hands over lies in the cell and its levels, with a room and tiles that
// the header holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "internal/world/lotpack.hpp"
#include "tests/fuzz/require.hpp"
#include "tests/fuzz/world/lot_fuzz_layout.hpp"

using wardmere::fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int64_t build = wardmere::fuzzing::buildOf(data[0]);
  const wardmere::world::LotHeader header = wardmere::fuzzing::headerOf(data[0]);
  const wardmere::world::CellGeometry geometry = wardmere::world::cellGeometry(build);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> badChunks;
  std::size_t chunks = 0;
  const auto check = [&](const wardmere::world::LotChunk& chunk) {
    ++chunks;
    for (const wardmere::world::LotSquare& square : chunk.squares) {
      require(square.level >= header.firstLevel && square.level <= header.lastLevel);
      require(square.x >= 0 && square.x < geometry.cellSize && square.y >= 0 && square.y < geometry.cellSize);
      require(square.x / geometry.chunkSize == chunk.chunkX && square.y / geometry.chunkSize == chunk.chunkY);
      require(square.room >= -1 && square.room < header.roomCount);
      for (const std::int32_t tile : chunk.tilesOf(square)) {
        require(tile >= 0 && static_cast<std::size_t>(tile) < header.tileNames.size());
      }
    }
  };
  if (wardmere::world::readLotpack(bytes, build, header, check, badChunks)) {
    require(chunks + badChunks.size() == static_cast<std::size_t>(geometry.chunksPerSide * geometry.chunksPerSide));
  }
  return 0;
}
