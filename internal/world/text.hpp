#pragma once

#include <string>
#include <string_view>

namespace wardmere::world {

// ASCII letters lowered; every other byte kept.
std::string lowerAscii(std::string_view text);

// The trimmed, lowered form in which room names are compared.
std::string normalizedRoomName(std::string_view name);

}  // namespace wardmere::world
