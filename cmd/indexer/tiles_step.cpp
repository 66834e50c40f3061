// The indexer's -tiles step: the cells' files found beside their headers, the base map rendered, its summary.
#include "cmd/indexer/tiles_step.hpp"

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "internal/version/version.hpp"
#include "internal/world/header.hpp"

namespace wardmere::indexer {

namespace {

namespace stdfs = std::filesystem;

std::string existing(const stdfs::path& path) {
  std::error_code error;
  return stdfs::is_regular_file(path, error) ? path.string() : std::string();
}

}  // namespace

std::vector<world::CellFiles> cellFilesBeside(const std::vector<std::string>& headers) {
  std::vector<world::CellFiles> cells;
  for (const std::string& header : headers) {
    const Result<world::cellName> name = world::matchCellName(header);
    if (!name) continue;
    world::CellFiles& cell = cells.emplace_back();
    cell.X = std::stoll(name->x);
    cell.Y = std::stoll(name->y);
    const stdfs::path folder = stdfs::path(header).parent_path();
    cell.header = header;
    cell.lotpack = existing(folder / fmt::format("world_{}_{}.lotpack", name->x, name->y));
    cell.chunkdata = existing(folder / fmt::format("chunkdata_{}_{}.bin", name->x, name->y));
  }
  return cells;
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
  for (const std::string& warning : report->warnings) std::fprintf(stderr, "warning: %s\n", warning.c_str());
  return fmt::format("Rendered {} cells ({} unchanged), {} tiles of {} bytes, {} removed, {} warnings -> {}\n",
                     report->cellsRendered, report->cellsKept, report->tilesWritten, report->bytesWritten,
                     report->tilesRemoved, report->warnings.size(), directory);
}

}  // namespace wardmere::indexer
