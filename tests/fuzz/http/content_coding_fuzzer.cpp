// Fuzz target: the coding chosen from an Accept-Encoding header.
// Accept-Encoding headers: the coding chosen is always one that is offered and
// that the header gives a weight above zero, the heavier of the two, brotli at a tie.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/http/content_coding.hpp"
#include "internal/http/header_lists.hpp"
#include "tests/fuzz/require.hpp"

using wardmere::fuzzing::require;

// The first byte chooses which codings are offered, the rest is the header.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere::http;
  if (size < 1) return 0;
  const bool brotliOffered = data[0] & 1;
  const bool gzipOffered = data[0] & 2;
  const std::string_view header(reinterpret_cast<const char*>(data + 1), size - 1);
  const CodingWeights weights = weighCodings(header);
  require(weights.brotli >= -1 && weights.brotli <= 1000 && weights.gzip >= -1 && weights.gzip <= 1000);
  const int brotli = brotliOffered ? weights.brotli : -1;
  const int gzip = gzipOffered ? weights.gzip : -1;
  const Coding chosen = negotiate(header, brotliOffered, gzipOffered);
  switch (chosen) {
    case Coding::brotli: require(brotli > 0 && brotli >= gzip); break;
    case Coding::gzip: require(gzip > 0 && gzip > brotli); break;
    case Coding::identity: require(brotli <= 0 && gzip <= 0); break;
  }
  return 0;
}
