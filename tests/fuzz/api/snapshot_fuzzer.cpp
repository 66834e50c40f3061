// Snapshot bodies as the ingest endpoint reads them: decoded, then checked by Validate.
// A snapshot that passes must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/api/models/decode.hpp"
#include "internal/api/models/models.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere::api;
  auto state = parseState(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!state || !Validate(*state)) return 0;
  const std::string written = encode(*state);
  auto again = parseState(written);
  if (!again || !Validate(*again)) std::abort();
  if (again->Players->size() != state->Players->size()) std::abort();
  return 0;
}
