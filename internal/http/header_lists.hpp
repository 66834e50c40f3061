// Parsers of the lists request headers carry: weighted codings, byte ranges, entity tags, forwarding hops.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "internal/http/message.hpp"

namespace wardmere::http {

// Calls `visit` with each item of a `separator`-separated list, as written
// (blanks kept, empty items included), until it returns false; false then.
template <typename Visit>
bool eachListItem(std::string_view list, char separator, Visit&& visit) {
  while (true) {
    const auto at = list.find(separator);
    if (!visit(list.substr(0, at))) return false;
    if (at == std::string_view::npos) return true;
    list.remove_prefix(at + 1);
  }
}

// A qvalue in thousandths: "1", "1.000", "0.5"; nullopt when malformed.
std::optional<int> qvalue(std::string_view text);

// The weights (thousandths) an Accept-Encoding header gives brotli and gzip;
// -1 when it does not speak of them. "*" stands for every coding it does not
// name; an item with a malformed weight means nothing.
struct CodingWeights {
  int brotli = -1;
  int gzip = -1;
};
CodingWeights weighCodings(std::string_view acceptEncoding);

// One byte range of a representation of a known size.
struct ByteRange {
  std::uint64_t start;
  std::uint64_t length;
};

enum class RangeOutcome { whole, ranges, invalid, noOverlap };

// The ranges a Range header asks of `size` bytes, in the order asked: `whole`
// when the header asks for all of them or for more than there are,
// `noOverlap` when no range falls inside, `invalid` for a malformed header.
RangeOutcome parseRanges(std::string_view header, std::uint64_t size, std::vector<ByteRange>& ranges);

// Whether a list of entity tags ("*" aside) names `etag`; weak comparison
// lets W/"x" match "x", strong comparison does not.
bool listsTag(std::string_view list, std::string_view etag, bool weak);

// The hops of X-Forwarded-For, or failing that the "for" values of Forwarded,
// in the order they were added, each field's list after the one before; a
// Forwarded element without "for" is a hop that cannot be named (empty).
std::vector<std::string_view> forwardedHops(const Headers& headers);

}  // namespace wardmere::http
