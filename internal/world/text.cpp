// Room names as compared: trimmed and lowered.
#include "internal/world/text.hpp"

#include <algorithm>

#include "internal/common/trim_space.hpp"
#include "internal/common/ascii.hpp"

namespace wardmere::world {

std::string normalizedRoomName(std::string_view name) { return ascii::lowered(utf8::trimSpace(name)); }

bool notARoomNormalized(std::string_view lowered) {
  // Trimming has taken the white space around the NUL bytes already.
  const auto blank = [](char c) { return c == '\0' || c == ' ' || c == '\t'; };
  return lowered == "emptyoutside" || std::ranges::all_of(lowered, blank);
}

}  // namespace wardmere::world
