// Catalog files: written by the indexer, but replaced by whoever can write the data folder, and read again by a running server.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "internal/catalog/read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)wardmere::catalog::decodeCatalog(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
