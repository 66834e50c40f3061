// Unicode lower-casing of UTF-8 text, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace wardmere::utf8 {

// Unicode simple lower-case mapping of UTF-8 text, whatever the process's
// locale; invalid bytes become U+FFFD.
std::string lowerCase(std::string_view text);
// Appends lowerCase(text) to `out`.
void appendLowerCase(std::string& out, std::string_view text);

}  // namespace wardmere::utf8
