// The game bridge's reading of the state file, whose bytes any process able to write the game's folder controls.
// A copy it accepts must pass Validate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/bridge/bridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere;
  // The seeds are written at this moment, so they stay fresh.
  static const timefmt::Time now = timefmt::fromUnixMillis(1800000000000);
  auto decoded = bridge::Decode(std::string_view(reinterpret_cast<const char*>(data), size), now, 0);
  if (decoded && !api::Validate(decoded->state)) std::abort();
  return 0;
}
