// Removes leading and trailing white space.
#pragma once

#include <string_view>

namespace wardmere::utf8 {

// Removes leading and trailing white space: the ASCII spaces and controls
// \t \n \v \f \r and the Unicode White_Space characters (NEL, NBSP, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). Bytes that are not
// valid UTF-8 are never white space.
std::string_view trimSpace(std::string_view text);

}  // namespace wardmere::utf8
