#pragma once

#include <string_view>

namespace wardmere::api::queries {

// The text without leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view text);

}  // namespace wardmere::api::queries
