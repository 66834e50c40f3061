// Room names as compared: trimmed and lowered.
#pragma once

#include <string>
#include <string_view>

namespace wardmere::world {

// The trimmed, lowered form in which room names are compared.
std::string normalizedRoomName(std::string_view name);

// True for the names the game does not take as rooms of a building: its
// outside and roof area ("emptyoutside", any case) and names made only of
// white space and NUL bytes. `lowered` is the normalized name.
bool notARoomNormalized(std::string_view lowered);

}  // namespace wardmere::world
