// The media type a file is served as.
#pragma once

#include <string>
#include <string_view>

namespace wardmere::http {

// The media type for a file name's extension (any letter case), else one
// sniffed from the first bytes of its content.
std::string contentType(std::string_view name, std::string_view content);

}  // namespace wardmere::http
