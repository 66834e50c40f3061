// The indexer's base-map step: renders the selected cells into the tile folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/base_map.hpp"
#include "internal/world/cell_sources.hpp"

namespace wardmere::indexer {

// The files of each selected cell, in the selection's order.
std::vector<world::CellFiles> cellFilesOf(const std::vector<world::CellSource>& cells);

// -tiles: renders the base map of `cells` into `directory`, prints a warning
// line per damaged file to standard error, and returns the summary line.
Result<std::string> tilesStep(const std::vector<world::CellFiles>& cells, const std::string& directory,
                              std::int64_t build, std::int64_t maxZoom);

}  // namespace wardmere::indexer
