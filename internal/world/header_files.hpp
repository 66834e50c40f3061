// Finding the cell header files below a map folder, and the provenance label each gets.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::world {

// The name ending of a cell header file.
inline constexpr std::string_view headerSuffix = ".lotheader";

// The lexical clean form: no "." or ".." steps that can go, no trailing
// separator; "." for the empty path.
std::filesystem::path cleanPath(const std::filesystem::path& path);

// Every file below `input` whose name ends in .lotheader, depth first with each
// folder's entries in ascending byte order, leaving out challenge-map folders.
// A single .lotheader file given as `input` is the only header.
Result<std::vector<std::string>> collectHeaders(const std::string& input);

// The provenance label of a header: `source`, then a slash and the header's
// folder relative to `input` when that folder is not `input` itself.
std::string sourceLabel(const std::string& input, const std::string& header, std::string_view source);

}  // namespace wardmere::world
