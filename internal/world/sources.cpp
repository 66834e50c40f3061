// Map sources: which folders are challenge maps.
#include "internal/world/sources.hpp"

#include "internal/world/text.hpp"
#include "internal/common/ascii.hpp"

namespace wardmere::world {

bool IsChallengeMap(std::string_view source) {
  while (true) {
    const std::size_t separator = source.find_first_of("/\\");
    // Whole elements are compared, so "challengemaps2" does not match. Without a separator substr
    // takes all that is left, so the last element is tested too.
    if (ascii::lowered(source.substr(0, separator)) == "challengemaps") return true;
    if (separator == std::string_view::npos) return false;
    source.remove_prefix(separator + 1);
  }
}

}  // namespace wardmere::world
