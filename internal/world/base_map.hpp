// Renders the base map of a list of cells into a tile folder with its tiles.json, again only where inputs changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/cell_grid.hpp"
#include "internal/world/tiles_manifest.hpp"

namespace wardmere::world {

struct BaseMapOptions {
  std::string directory;
  std::int64_t build = 42;
  std::int32_t maxZoom = 2;
  unsigned threads = 0;  // 0: one per processor
  TilesGenerator generator;
};

struct BaseMapReport {
  std::int64_t cellsRendered = 0;  // decoded in this run
  std::int64_t cellsKept = 0;      // unchanged since the last run
  std::int64_t tilesWritten = 0;
  std::int64_t bytesWritten = 0;
  std::int64_t tilesRemoved = 0;
  std::vector<std::string> warnings;  // one per damaged or missing file
  TilesManifest manifest;
};

// Renders every cell of `cells` (a cell given twice: the first one counts)
// into `directory`: tiles at "{floor}/{z}/{x}/{y}.png" from the zoom at which
// the whole map fits one tile up to `maxZoom`, each cell's grid kept in
// ".cells" for the next run, and tiles.json written last in one rename. When
// the previous tiles.json is of the same build, zoom range and generator, only
// the tiles over cells whose inputs changed (and the lower zooms above them)
// are drawn again. Tiles that no longer exist are removed after the manifest
// is in place, so every tile a manifest names is always complete on disk.
Result<BaseMapReport> renderBaseMap(const std::vector<CellFiles>& cells, const BaseMapOptions& options);

}  // namespace wardmere::world
