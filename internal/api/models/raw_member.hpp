// Finds the raw bytes of one top-level member of a JSON text.
#pragma once

#include <string_view>

namespace wardmere::api {

// The bytes of the value of member `name` of the top-level object in `text`,
// which must already be known to be valid JSON; the last occurrence counts, as
// in the parsed value. Empty when the text is no object or lacks the member.
std::string_view rawMember(std::string_view text, std::string_view name);

}  // namespace wardmere::api
