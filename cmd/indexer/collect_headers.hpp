#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"

namespace wardmere::indexer {

// Every file below `input` whose name ends in .lotheader, depth first with each
// folder's entries in ascending byte order, leaving out challenge-map folders.
// A single .lotheader file given as `input` is the only header.
Result<std::vector<std::string>> collectHeaders(const std::string& input);

// The provenance label of a header: `source`, then a slash and the header's
// folder relative to `input` when that folder is not `input` itself.
std::string sourceLabel(const std::string& input, const std::string& header, std::string_view source);

}  // namespace wardmere::indexer
