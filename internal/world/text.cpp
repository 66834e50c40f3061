#include "internal/world/text.hpp"

#include <algorithm>

#include "internal/common/trim_space.hpp"

namespace wardmere::world {

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lowered;
}

std::string normalizedRoomName(std::string_view name) { return lowerAscii(utf8::trimSpace(name)); }

bool notARoomNormalized(std::string_view lowered) {
  // Trimming has taken the white space around the NUL bytes already.
  const auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t'; };
  return lowered == "emptyoutside" || std::ranges::all_of(lowered, blank);
}

}  // namespace wardmere::world
