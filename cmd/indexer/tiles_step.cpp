// The indexer's -tiles step: the selected cells' files, the base map rendered, its summary.
#include "cmd/indexer/tiles_step.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "internal/version/version.hpp"
#include "internal/world/header.hpp"

namespace wardmere::indexer {

// Turns the selected cells into input for the base-map renderer, runs it and words the outcome.
// Cell coordinates come from the header file names, and the resulting list goes with the folder,
// build and zoom options into one renderBaseMap call. Its report supplies both the warning lines
// on standard error and the counts in the returned summary; a rendering error returns before
// either is produced.
std::vector<world::CellFiles> cellFilesOf(const std::vector<world::CellSource>& cells) {
  std::vector<world::CellFiles> files;
  for (const world::CellSource& cell : cells) {
    const Result<world::cellName> name = world::matchCellName(cell.header);
    // A header whose name does not match is left out, so the list can be shorter than `cells`;
    // don't pair the two by index.
    if (!name) continue;
    files.push_back({.X = std::stoll(name->x),
                     .Y = std::stoll(name->y),
                     .header = cell.header,
                     .lotpack = cell.lotpack,
                     .chunkdata = cell.chunkdata});
  }
  return files;
}

Result<std::string> tilesStep(const std::vector<world::CellFiles>& cells, const std::string& directory,
                              std::int64_t build, std::int64_t maxZoom) {
  const world::BaseMapOptions options{
      .directory = directory,
      .build = build,
      .maxZoom = static_cast<std::int32_t>(maxZoom),
      .threads = 0,
      .generator = {"wardmere indexer", std::string(version::Number())},
  };
  Result<world::BaseMapReport> report = world::renderBaseMap(cells, options);
  if (!report) return std::unexpected(Error::wrap("tiles", std::move(report.error())));
  // Warnings do not fail the step: their texts go to standard error and only their number enters
  // the summary.
  for (const std::string& warning : report->warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
  return fmt::format("Rendered {} cells ({} unchanged), {} tiles of {} bytes, {} removed, {} warnings -> {}\n",
                     report->cellsRendered, report->cellsKept, report->tilesWritten, report->bytesWritten,
                     report->tilesRemoved, report->warnings.size(), directory);
}

}  // namespace wardmere::indexer
