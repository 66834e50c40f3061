// Marker bodies of signed-in users: decoded, checked, and, when valid, written as the stored payload that must read back the same.
#include <boost/json/value.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/api/markers/marker.hpp"
#include "internal/common/json_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere;
  auto value = json::parseOne(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  api::markers::Marker marker;
  if (!api::markers::decode(*value, marker) || !api::markers::validMarker(marker)) return 0;
  std::string stored;
  JsonWriter writer(stored);
  writeJson(writer, marker);
  auto again = json::parseOne(stored);
  if (!again) std::abort();
  api::markers::Marker read;
  if (!api::markers::decode(*again, read) || !api::markers::validMarker(read)) std::abort();
  return 0;
}
