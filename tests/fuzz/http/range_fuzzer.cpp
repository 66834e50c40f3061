// Fuzz target: Range headers parsed against representations of every size.
// Range headers against representations of every size: whatever the header,
// the ranges parsed lie inside the representation, are never empty, and add up
// to no more than its size when they are to be served as ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "internal/http/header_lists.hpp"
#include "tests/fuzz/require.hpp"

using wardmere::fuzzing::require;

// The first two bytes choose the size (up to 65535 bytes), the rest is the header.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wardmere::http;
  if (size < 2) return 0;
  const std::uint64_t length = static_cast<std::uint64_t>(data[0]) << 8 | data[1];
  const std::string_view header(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<ByteRange> ranges;
  const RangeOutcome outcome = parseRanges(header, length, ranges);
  if (outcome != RangeOutcome::ranges) return 0;
  require(!ranges.empty());
  std::uint64_t total = 0;
  for (const ByteRange& range : ranges) {
    require(range.length > 0);
    require(range.start < length && range.length <= length - range.start);
    total += range.length;
  }
  require(total <= length);
  return 0;
}
