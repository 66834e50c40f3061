// Reading chunkdata files: a version, then one fill type or block of square bytes per chunk.
// Chunkdata: a big-endian version, then one record per chunk in row order
// (chunk y outer, x inner), each a fill type or a mixed block of square bytes.
#include "internal/world/chunkdata.hpp"

#include <fmt/format.h>

namespace wardmere::world {

namespace {

enum : std::uint8_t { emptyRecord = 0, solidRecord = 1, mixedRecord = 2, waterRecord = 3, roomRecord = 4 };

}  // namespace

Result<std::vector<std::uint8_t>> parseChunkData(std::string_view bytes, const CellGeometry& geometry) {
  if (bytes.size() < 2) return fail("chunkdata: unexpected end of data");
  const int version = static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
  if (version != 1) return fail(fmt::format("chunkdata: unsupported version {}", version));
  const std::size_t size = static_cast<std::size_t>(geometry.cellSize);
  const std::size_t dim = static_cast<std::size_t>(geometry.chunkSize);
  std::vector<std::uint8_t> squares(size * size, 0);
  std::size_t position = 2;
  for (std::size_t chunkY = 0; chunkY < static_cast<std::size_t>(geometry.chunksPerSide); ++chunkY) {
    for (std::size_t chunkX = 0; chunkX < static_cast<std::size_t>(geometry.chunksPerSide); ++chunkX) {
      const std::size_t record = chunkX + chunkY * static_cast<std::size_t>(geometry.chunksPerSide);
      if (position >= bytes.size()) return fail(fmt::format("chunkdata: chunk {}: unexpected end of data", record));
      const auto type = static_cast<std::uint8_t>(bytes[position++]);
      std::uint8_t fill = 0;
      switch (type) {
        case emptyRecord: fill = 0; break;
        case solidRecord: fill = squareSolid; break;
        case waterRecord: fill = squareWater; break;
        case roomRecord: fill = squareRoom; break;
        case mixedRecord:
          if (bytes.size() - position < dim * dim) {
            return fail(fmt::format("chunkdata: chunk {}: unexpected end of data", record));
          }
          break;
        default: return fail(fmt::format("chunkdata: chunk {}: unknown record type {}", record, type));
      }
      for (std::size_t y = 0; y < dim; ++y) {
        for (std::size_t x = 0; x < dim; ++x) {
          const std::uint8_t bits =
              type == mixedRecord ? static_cast<std::uint8_t>(bytes[position + x + y * dim]) : fill;
          squares[(chunkX * dim + x) + (chunkY * dim + y) * size] = bits;
        }
      }
      if (type == mixedRecord) position += dim * dim;
    }
  }
  return squares;
}

}  // namespace wardmere::world
