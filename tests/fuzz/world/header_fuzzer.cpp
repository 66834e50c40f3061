// ReadHeader's parsing of untrusted bytes, for both builds.
// Besides the sanitizers, every accepted header must give sound POIs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/common/json_writer.hpp"
#include "internal/catalog/records.hpp"
#include "internal/world/header.hpp"
#include "tests/fuzz/require.hpp"

using wardmere::fuzzing::require;

namespace {

void checkPOIs(const std::vector<wardmere::catalog::POI>& pois) {
  for (std::size_t index = 0; index < pois.size(); ++index) {
    const wardmere::catalog::POI& poi = pois[index];
    // IDs must not descend, but equal neighbours are accepted. The first POI has no predecessor to
    // compare with.
    if (index > 0) require(pois[index - 1].ID <= poi.ID);
    require(!poi.Rooms.empty());
    // Bounds holds the low x and y, then the high x and y. Both ends count as inside, so a box
    // with equal corners passes with its point on them.
    require(poi.Bounds[0] <= poi.Bounds[2] && poi.Bounds[1] <= poi.Bounds[3]);
    require(poi.X >= poi.Bounds[0] && poi.X <= poi.Bounds[2]);
    require(poi.Y >= poi.Bounds[1] && poi.Y <= poi.Bounds[3]);
    std::string json;
    wardmere::JsonWriter writer(json);
    writeJson(writer, poi);
    require(json.front() == '{' && json.back() == '}');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const wardmere::world::cellName name = *wardmere::world::matchCellName("12_-34.lotheader");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes are parsed once per build, so no input byte is spent on choosing one, and a
  // rejection by one build does not skip the other.
  for (const int build : {41, 42}) {
    const auto result = wardmere::world::parseHeader(bytes, name, "vanilla", build);
    if (result) checkPOIs(*result);
  }
  return 0;
}
