#pragma once

#include <string>
#include <string_view>

namespace wardmere::api::queries {

// Unicode simple lower-case mapping of UTF-8 text; invalid bytes become U+FFFD.
std::string lowerCase(std::string_view text);
// Appends lowerCase(text) to `out`.
void appendLowerCase(std::string& out, std::string_view text);

// The text without leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view text);

}  // namespace wardmere::api::queries
