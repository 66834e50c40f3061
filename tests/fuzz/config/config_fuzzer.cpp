// The configuration file's YAML text over the defaults, with the checks that follow it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "internal/config/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)wardmere::config::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
