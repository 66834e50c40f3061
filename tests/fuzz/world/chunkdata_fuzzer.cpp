// The chunkdata reader on untrusted bytes: besides the sanitizers, what it accepts covers exactly the cell's squares.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/world/chunkdata.hpp"
#include "tests/fuzz/world/lot_fuzz_layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const wardmere::world::CellGeometry geometry = wardmere::world::cellGeometry(wardmere::fuzzing::buildOf(data[0]));
  const auto squares =
      wardmere::world::parseChunkData(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), geometry);
  if (squares && squares->size() != static_cast<std::size_t>(geometry.cellSize) * geometry.cellSize) std::abort();
  return 0;
}
