#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/base_map.hpp"

namespace wardmere::indexer {

// The files of each header's cell: the lotpack and chunkdata of the same
// cell in the header's folder, where they are.
std::vector<world::CellFiles> cellFilesBeside(const std::vector<std::string>& headers);

// -tiles: renders the base map of `cells` into `directory`, prints a warning
// line per damaged file to standard error, and returns the summary line.
Result<std::string> tilesStep(const std::vector<world::CellFiles>& cells, const std::string& directory,
                              std::int64_t build, std::int64_t maxZoom);

}  // namespace wardmere::indexer
