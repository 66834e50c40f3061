// Map sources: which folders are challenge maps.
#pragma once

#include <string_view>

namespace wardmere::world {

// True when any element of the path (slash or backslash separated) is
// "challengemaps" in any letter case. Such maps are not part of the world.
bool IsChallengeMap(std::string_view source);

}  // namespace wardmere::world
