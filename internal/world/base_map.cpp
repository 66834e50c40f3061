// The base-map run: changed cells decoded and drawn, lower zooms shrunk, then the manifest.
// The base-map run: decode changed cells, draw the zoom-0 tiles over them with
// their enlargements, shrink the lower zooms above them, then the manifest.
#include "internal/world/base_map.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <set>
#include <system_error>

#include <fmt/format.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "internal/common/fs.hpp"
#include "internal/common/os_error.hpp"
#include "internal/common/read_file.hpp"
#include "internal/world/grid_cache.hpp"
#include "internal/world/lot_header.hpp"
#include "internal/world/lower_zooms.hpp"
#include "internal/world/parallel.hpp"
#include "internal/world/tile_files.hpp"
#include "internal/world/tile_index.hpp"
#include "internal/world/tile_render.hpp"

namespace wardmere::world {

namespace {

namespace stdfs = std::filesystem;

// Brings a folder of map tiles up to date by redoing only what changed since the manifest left by
// the previous run. Cells are compared with their recorded inputs and changed ones decoded into a
// grid cache on disk; the new manifest and its index then say which tiles should exist. Workers
// draw the affected zoom-0 tiles and enlargements and pass halves down to the lower zooms. The new
// manifest is published after the tiles, and obsolete files go last, so a reader holding either
// manifest finds its tiles for as long as possible.
constexpr std::string_view cacheFolder = ".cells";
constexpr std::size_t maxTileBytes = 4u << 20;
constexpr std::int64_t lowestZoom = -32;
// Grids kept decoded per worker: a zoom-0 tile needs at most four cells, and
// the next tiles along the Z curve share most of them. A grid of every level
// full is 8 MiB, so this bounds the grids however large the map.
constexpr std::size_t gridsPerWorker = 4;

using CellKey = std::pair<std::int64_t, std::int64_t>;  // (x, y)

// The position of (x, y) along the Z curve: the bits of x and y interleaved.
std::uint64_t zOrder(std::uint32_t x, std::uint32_t y) {
  // Bits of x go to the even places and bits of y to the odd ones: x = 3 sets bits 0 and 2, y = 1
  // sets bit 1, so (3, 1) gives 7.
  std::uint64_t key = 0;
  for (int bit = 0; bit < 32; ++bit) {
    key |= (std::uint64_t{x} >> bit & 1) << (2 * bit) | (std::uint64_t{y} >> bit & 1) << (2 * bit + 1);
  }
  return key;
}

// Describes a file by name, size and modification time, which is what decides whether a cell
// changed; the contents are not read.
Result<CellInput> inputOf(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = stdfs::file_size(path, error);
  if (error) return fail(osError("stat", path, error.value()));
  const stdfs::file_time_type time = stdfs::last_write_time(path, error);
  if (error) return fail(osError("stat", path, error.value()));
  // The file clock's epoch depends on the platform, so the time is converted to the system clock
  // and recorded as nanoseconds since 1970.
  const auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
  // Only the file name is kept, so the same files under another folder still compare equal.
  return CellInput{stdfs::path(path).filename().string(), static_cast<std::int64_t>(size),
                   static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count())};
}

stdfs::path gridPath(const stdfs::path& root, std::int64_t x, std::int64_t y) {
  return GridCache::pathOf(root / cacheFolder, x, y);
}

stdfs::path tilePath(const stdfs::path& root, const TileAddress& tile) {
  // Floor 0, zoom -1, x 3, y 2 becomes 0/-1/3/2.png under the root.
  return root / std::to_string(tile.floor) / std::to_string(tile.z) / std::to_string(tile.x) /
         (std::to_string(tile.y) + ".png");
}

// Asks the system to write the whole file system out, so that the tiles reach the disk before a
// manifest that names them. It is best effort: a folder that cannot be opened is passed over
// silently.
void flushFolder(const stdfs::path& root) {
#ifndef _WIN32
  const int descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return;
  ::syncfs(descriptor);
  ::close(descriptor);
#else
  (void)root;  // Windows writes the manifest itself through; tiles follow the cache.
#endif
}

// One cell of this run.
struct CellWork {
  // Points into the caller's list, which therefore has to outlive the run.
  const CellFiles* files = nullptr;
  std::vector<CellInput> inputs;
  // Points into the cells of previous_, which must not be reassigned once planCells has run. Null
  // when the cell is new or the previous run is not reusable.
  const TilesCell* previous = nullptr;
  bool changed = true;
  std::optional<TilesCell> result;  // absent when the cell cannot be drawn
  std::vector<std::string> warnings;
};

// Every tile of zoom z over the cell, for each of `floors`.
void addTilesOver(const TilesCell& cell, const std::vector<std::int64_t>& floors, std::int64_t cellSize,
                  std::int32_t z, std::set<TileAddress>& into) {
  // A cell covers squares up to but not including the next cell's first: with a cell size of 300,
  // cell 2 spans 600 to 899. The returned last tile is included, as the loops below show.
  const auto [firstX, lastX] = tilesOver(cell.X * cellSize, (cell.X + 1) * cellSize, z);
  const auto [firstY, lastY] = tilesOver(cell.Y * cellSize, (cell.Y + 1) * cellSize, z);
  for (const std::int64_t floor : floors) {
    for (std::int64_t y = firstY; y <= lastY; ++y) {
      for (std::int64_t x = firstX; x <= lastX; ++x) into.insert({static_cast<std::int32_t>(floor), z, x, y});
    }
  }
}

// Both lists must be ascending, as set_union requires, and the result is ascending too: {0, 1} and
// {1, 2} give {0, 1, 2}.
std::vector<std::int64_t> floorUnion(const std::vector<std::int64_t>& left, const std::vector<std::int64_t>& right) {
  std::vector<std::int64_t> out;
  std::ranges::set_union(left, right, std::back_inserter(out));
  return out;
}

// The highest zoom at or below 0 at which one tile is as large as the map.
// (Fitting the map into one tile by position would never end for a map
// around square 0, whose halves lie in different tiles at every zoom.)
std::int64_t wholeMapZoom(const TileBounds& bounds) {
  // Each step down doubles the squares a tile covers. If tileSize were 256, an extent of 1000
  // would pass 256 and 512 and stop at 1024, zoom -2. Only the size counts, not where the map
  // lies.
  const std::int64_t extent = std::max(bounds.MaxX - bounds.MinX, bounds.MaxY - bounds.MinY);
  std::int64_t z = 0;
  while (z > lowestZoom && (std::int64_t{tileSize} << -z) < extent) --z;
  return z;
}

std::vector<LegendEntry> legend() {
  std::vector<LegendEntry> entries;
  // Relies on the kinds being numbered from 0 without gaps, and lists them in that order.
  for (std::size_t kind = 0; kind < squareKindCount; ++kind) {
    const auto colour = colourText(kindColour(static_cast<SquareKind>(kind)));
    entries.push_back({std::string(kindName(static_cast<SquareKind>(kind))), std::string(colour.data(), colour.size())});
  }
  return entries;
}

// Holds the state of one run. The steps hand results on through the members, and operator() moves
// the report out at the end, so an object serves a single call. The options are kept by reference
// and must outlive it.
class Run {
 public:
  explicit Run(const BaseMapOptions& options) : options_(options), root_(options.directory), workers_(workerCount(options.threads)) {}

  Result<BaseMapReport> operator()(const std::vector<CellFiles>& cells);

 private:
  void readPrevious();
  void planCells(const std::vector<CellFiles>& cells);
  Status decodeChanged();
  Result<TilesManifest> nextManifest();
  std::set<TileAddress> dirtyZeroTiles(const TileIndex& index) const;
  std::vector<std::set<TileAddress>> lowerTiles(std::set<TileAddress> dirty, const TileIndex& index) const;
  Status drawZeroAndAbove(const std::set<TileAddress>& dirty, const TileIndex& index, const std::set<CellKey>& cells,
                          LowerZooms& lower);
  std::optional<RgbaImage> readTile(const TileAddress& tile, unsigned worker);
  void removeObsolete(const TileIndex& index);
  Status writeTile(const TileAddress& tile, std::string_view png, unsigned worker);

  // The order of the members matters: the initialiser of cellSize_ reads options_, and that of
  // readWarnings_ reads workers_, so both must be declared after them.
  const BaseMapOptions& options_;
  stdfs::path root_;
  unsigned workers_;
  std::int64_t cellSize_ = cellGeometry(options_.build).cellSize;
  std::optional<TilesManifest> previous_;
  std::optional<TileIndex> previousIndex_;  // the tiles a reader may be fetching
  TileFiles files_;
  // True when the previous tiles can be built upon. When false, each cell counts as changed, yet
  // previous_ still serves to find published and obsolete tiles.
  bool reusable_ = false;
  std::vector<CellWork> work_;
  TilesManifest manifest_;
  BaseMapReport report_;
  // Guards the counters in report_ that workers update through writeTile; the rest of the report
  // is filled outside the parallel steps.
  std::mutex reportMutex_;
  // One list per worker, so readTile can add to its own without a lock; they are merged after
  // drawing.
  std::vector<std::vector<std::string>> readWarnings_ = std::vector<std::vector<std::string>>(workers_);
};

void Run::readPrevious() {
  const stdfs::path path = root_ / tilesManifestName;
  std::error_code error;
  if (!stdfs::exists(path, error)) return;
  Result<TilesManifest> read = readTilesManifest(path.string());
  if (!read) {
    report_.warnings.push_back(fmt::format("{}: {}; every tile is drawn again", path.string(), read.error().text()));
    return;
  }
  previous_ = std::move(*read);
  // Built even when the run turns out not to be reusable, because those tiles are published all
  // the same and need careful replacement.
  previousIndex_.emplace(*previous_);
  // Another build, maximum zoom or generator makes the old tiles unfit to stand beside new ones,
  // so nothing is reused.
  reusable_ = previous_->Build == options_.build && previous_->MaxZoom == options_.maxZoom &&
              previous_->Generator == options_.generator;
}

void Run::planCells(const std::vector<CellFiles>& cells) {
  std::map<CellKey, const TilesCell*> before;
  if (reusable_) {
    for (const TilesCell& cell : previous_->Cells) before.emplace(CellKey{cell.X, cell.Y}, &cell);
  }
  std::set<CellKey> seen;
  for (const CellFiles& files : cells) {
    // When a position is listed twice, the first entry wins.
    if (!seen.insert({files.X, files.Y}).second) continue;
    CellWork& cell = work_.emplace_back();
    cell.files = &files;
    for (const std::string* path : {&files.header, &files.lotpack, &files.chunkdata}) {
      if (path->empty()) continue;
      Result<CellInput> input = inputOf(*path);
      // A file whose size or time cannot be read is simply left out of the inputs, so its
      // appearing or vanishing makes the list differ and the cell is decoded again.
      if (input) cell.inputs.push_back(std::move(*input));
    }
    const auto found = before.find({files.X, files.Y});
    if (found == before.end()) continue;
    cell.previous = found->second;
    std::error_code error;
    // The cached grid has to be there as well: even an unchanged cell is needed when a tile it
    // shares with a changed neighbour is redrawn.
    cell.changed = cell.previous->Inputs != cell.inputs || !stdfs::exists(gridPath(root_, files.X, files.Y), error);
    if (!cell.changed) cell.result = *cell.previous;
  }
}

Status Run::decodeChanged() {
  std::vector<CellWork*> changed;
  for (CellWork& cell : work_) {
    if (cell.changed) changed.push_back(&cell);
  }
  // Each job writes only to its own cell, so no lock is needed. A cell that cannot be decoded
  // leaves a warning and the run goes on, whereas a grid that cannot be written ends it.
  return parallelFor(changed.size(), workers_, 1, [&](std::size_t index, unsigned worker) -> Status {
    CellWork& cell = *changed[index];
    const stdfs::path cache = gridPath(root_, cell.files->X, cell.files->Y);
    Result<DecodedCell> decoded = decodeCell(*cell.files, options_.build);
    if (!decoded) {
      cell.warnings.push_back(decoded.error().text());
      std::error_code error;
      // Drops the grid of an earlier run, which no longer matches the inputs. Without a result the
      // cell stays out of the manifest, so the next run finds no previous entry and tries it
      // again.
      stdfs::remove(cache, error);
      return {};
    }
    cell.warnings = std::move(decoded->warnings);
    // Renamed into place: a grid half written by a run that was stopped must
    // not pass for the cell's.
    if (Status kept = files_.write(cache, encodeGrid(decoded->grid), true, worker); !kept) return kept;
    // Set only once the grid is stored, so a cell with a result has its grid on disk.
    TilesCell& result = cell.result.emplace();
    result.X = cell.files->X;
    result.Y = cell.files->Y;
    result.Floors.assign(decoded->grid.floors.begin(), decoded->grid.floors.end());
    result.Inputs = cell.inputs;
    return {};
  });
}

Result<TilesManifest> Run::nextManifest() {
  TilesManifest next;
  next.Build = options_.build;
  next.CellSize = cellSize_;
  next.MaxZoom = options_.maxZoom;
  next.Legend = legend();
  next.Generator = options_.generator;
  for (const CellWork& cell : work_) {
    if (cell.result) next.Cells.push_back(*cell.result);
  }
  // The bounds below start from the first cell, so an empty list has to end here.
  if (next.Cells.empty()) return fail("no map cell could be drawn");
  // Sorted by row, then column, so the manifest does not depend on the order of the caller's list;
  // the text comparison at the end of the run relies on that.
  std::ranges::sort(next.Cells, {}, [](const TilesCell& cell) { return CellKey{cell.Y, cell.X}; });
  // Starting from a real cell rather than from zeros keeps square 0 out of the bounds of a map
  // that lies elsewhere. The maxima are exclusive.
  next.Bounds = {next.Cells.front().X * cellSize_, next.Cells.front().Y * cellSize_,
                 (next.Cells.front().X + 1) * cellSize_, (next.Cells.front().Y + 1) * cellSize_};
  for (const TilesCell& cell : next.Cells) {
    next.Floors = floorUnion(next.Floors, cell.Floors);
    next.Bounds.MinX = std::min(next.Bounds.MinX, cell.X * cellSize_);
    next.Bounds.MinY = std::min(next.Bounds.MinY, cell.Y * cellSize_);
    next.Bounds.MaxX = std::max(next.Bounds.MaxX, (cell.X + 1) * cellSize_);
    next.Bounds.MaxY = std::max(next.Bounds.MaxY, (cell.Y + 1) * cellSize_);
  }
  next.MinZoom = wholeMapZoom(next.Bounds);
  return next;
}

// Collects the zoom-0 tiles over cells that changed, failed or disappeared, then keeps those that
// the new manifest still has.
std::set<TileAddress> Run::dirtyZeroTiles(const TileIndex& index) const {
  std::set<TileAddress> dirty;
  std::set<CellKey> present;
  for (const CellWork& cell : work_) {
    present.insert({cell.files->X, cell.files->Y});
    if (!cell.changed && reusable_) continue;
    std::vector<std::int64_t> floors = cell.result ? cell.result->Floors : std::vector<std::int64_t>{};
    // Floors the cell has lost count too. If it had floors 0 to 2 and now has 0 and 1, a floor 2
    // tile shared with a neighbour must be redrawn without it.
    if (cell.previous != nullptr) floors = floorUnion(floors, cell.previous->Floors);
    if (cell.result) addTilesOver(*cell.result, floors, cellSize_, 0, dirty);
    else if (cell.previous != nullptr) addTilesOver(*cell.previous, floors, cellSize_, 0, dirty);
  }
  // Cells that are gone leave tiles that their neighbours may still share.
  if (reusable_) {
    for (const TilesCell& cell : previous_->Cells) {
      if (!present.contains({cell.X, cell.Y})) addTilesOver(cell, cell.Floors, cellSize_, 0, dirty);
    }
  }
  // Tiles absent from the new index are not drawn; removeObsolete deletes them later.
  std::erase_if(dirty, [&](const TileAddress& tile) { return !index.exists(tile.floor, 0, tile.x, tile.y); });
  return dirty;
}

Status Run::writeTile(const TileAddress& tile, std::string_view png, unsigned worker) {
  // A tile of the previous manifest may be being fetched right now, so it gets the same flag that
  // has cached grids renamed into place. A new tile is not yet known to readers.
  const bool published = previousIndex_ && previousIndex_->exists(tile.floor, tile.z, tile.x, tile.y);
  if (Status written = files_.write(tilePath(root_, tile), png, published, worker); !written) return written;
  // Taken only after the file is written, so workers wait for each other just for the counters.
  const std::scoped_lock lock(reportMutex_);
  ++report_.tilesWritten;
  report_.bytesWritten += static_cast<std::int64_t>(png.size());
  return {};
}

Status Run::drawZeroAndAbove(const std::set<TileAddress>& dirty, const TileIndex& index, const std::set<CellKey>& cells,
                             LowerZooms& lower) {
  // One job per zoom-0 position with all its floors, whose tiles often come
  // out alike; in Z order, so that a worker's next job shares cells and the
  // four children of a lower tile are drawn close together.
  std::map<CellKey, std::vector<std::int32_t>> positions;
  for (const TileAddress& tile : dirty) positions[{tile.x, tile.y}].push_back(tile.floor);
  std::vector<std::pair<CellKey, std::vector<std::int32_t>>> jobs(positions.begin(), positions.end());
  if (!jobs.empty()) {
    // From a corner aligned with every lower zoom's tiles, so that the
    // curve's squares are those tiles.
    constexpr std::int64_t aligned = std::int64_t{1} << 16;
    // Rounds the smallest coordinate down to a multiple of 65536, so the offsets are never
    // negative and fit the unsigned casts. A smallest x of -5 gives the corner -65536 and the
    // offset 65531.
    const auto corner = [&](auto coordinate) {
      return floorDivide(std::ranges::min(jobs | std::views::transform(coordinate)), aligned) * aligned;
    };
    const std::int64_t left = corner([](const auto& job) { return job.first.first; });
    const std::int64_t top = corner([](const auto& job) { return job.first.second; });
    std::ranges::sort(jobs, {}, [&](const auto& job) {
      return zOrder(static_cast<std::uint32_t>(job.first.first - left), static_cast<std::uint32_t>(job.first.second - top));
    });
  }
  GridCache grids(root_ / cacheFolder, cells, gridsPerWorker * workers_);
  const auto wanted = [&](const TileAddress& tile) { return index.exists(tile.floor, tile.z, tile.x, tile.y); };
  Status drawn = parallelFor(jobs.size(), workers_, 1, [&](std::size_t number, unsigned worker) -> Status {
    const auto& [position, floors] = jobs[number];
    // The renderer works with raw pointers while the cache, shared by all workers, holds a limited
    // number of grids; these shared pointers keep the job's own grids alive if the cache lets them
    // go.
    std::vector<std::shared_ptr<const CellGrid>> held;  // for the job's length
    Result<std::vector<RenderedTile>> tiles =
        renderTileFamily(floors, position.first, position.second, options_.maxZoom, cellSize_, wanted,
                         [&](std::int64_t x, std::int64_t y) { return held.emplace_back(grids.get(x, y)).get(); });
    if (!tiles) return std::unexpected(std::move(tiles.error()));
    for (RenderedTile& tile : *tiles) {
      if (Status written = writeTile(tile.address, tile.png, worker); !written) return written;
      // The family also holds the enlargements at higher zooms, which are finished once written.
      // Only the zoom-0 tile passes its half-size image on to the lower zooms.
      if (tile.address.z != 0) continue;
      if (Status below = lower.add(tile.address, std::move(tile.half), worker); !below) return below;
    }
    return {};
  });
  std::ranges::move(grids.takeWarnings(), std::back_inserter(report_.warnings));
  return drawn;
}

// Per zoom from −1 down, the tiles over what changed, and every tile of a
// zoom the previous run did not have.
std::vector<std::set<TileAddress>> Run::lowerTiles(std::set<TileAddress> dirty, const TileIndex& index) const {
  std::vector<std::set<TileAddress>> levels;
  for (std::int32_t z = -1; z >= manifest_.MinZoom; --z) {
    std::set<TileAddress> parents;
    // Halving has to round down, not toward zero: child 5 has parent 2 and child -1 has parent -1,
    // where plain division would put it under 0.
    for (const TileAddress& child : dirty) parents.insert({child.floor, z, floorDivide(child.x, 2), floorDivide(child.y, 2)});
    // If the map grew and the lowest zoom went from -3 to -4, zoom -4 was never drawn, so all its
    // tiles are added and not just those over changes.
    if (!reusable_ || z < previous_->MinZoom) {
      for (const TilesCell& cell : manifest_.Cells) addTilesOver(cell, cell.Floors, cellSize_, z, parents);
    }
    std::erase_if(parents, [&](const TileAddress& tile) { return !index.exists(tile.floor, z, tile.x, tile.y); });
    // This level's tiles are the children from which the next lower level is worked out.
    dirty = parents;
    levels.push_back(std::move(parents));
  }
  return levels;
}

// Loads a tile already on disk for LowerZooms. A missing, oversized or undecodable file gives no
// image and a warning, not a failed run.
std::optional<RgbaImage> Run::readTile(const TileAddress& tile, unsigned worker) {
  const std::string path = tilePath(root_, tile).string();
  Result<std::string> bytes = fs::readFile(path, maxTileBytes);
  Result<RgbaImage> image = bytes ? decodePng(*bytes) : std::unexpected(std::move(bytes.error()));
  if (image) return std::move(*image);
  readWarnings_[worker].push_back(fmt::format("{}: {}", path, image.error().text()));
  return std::nullopt;
}

void Run::removeObsolete(const TileIndex& index) {
  std::set<CellKey> kept;
  for (const TilesCell& cell : manifest_.Cells) kept.insert({cell.X, cell.Y});
  std::error_code error;
  if (previous_) {
    std::set<TileAddress> before;
    for (const TilesCell& cell : previous_->Cells) {
      // Uses the previous run's own zoom range and cell size, so tiles drawn under other options
      // are found as well.
      for (std::int64_t z = previous_->MinZoom; z <= previous_->MaxZoom; ++z) {
        addTilesOver(cell, cell.Floors, previous_->CellSize, static_cast<std::int32_t>(z), before);
      }
      if (!kept.contains({cell.X, cell.Y})) stdfs::remove(gridPath(root_, cell.X, cell.Y), error);
    }
    for (const TileAddress& tile : before) {
      // remove returns false for a file that was not there, so only real deletions are counted.
      if (!index.exists(tile.floor, tile.z, tile.x, tile.y) && stdfs::remove(tilePath(root_, tile), error)) {
        ++report_.tilesRemoved;
      }
    }
  }
  for (const CellWork& cell : work_) {
    if (!cell.result) stdfs::remove(gridPath(root_, cell.files->X, cell.files->Y), error);
  }
}

Result<BaseMapReport> Run::operator()(const std::vector<CellFiles>& cells) {
  std::error_code error;
  stdfs::create_directories(root_ / cacheFolder, error);
  if (error) return fail(osError("mkdir", (root_ / cacheFolder).string(), error.value()));
  readPrevious();
  planCells(cells);
  if (Status decoded = decodeChanged(); !decoded) return std::unexpected(std::move(decoded.error()));
  for (CellWork& cell : work_) {
    (cell.changed ? report_.cellsRendered : report_.cellsKept) += cell.result ? 1 : 0;
    report_.warnings.insert(report_.warnings.end(), cell.warnings.begin(), cell.warnings.end());
  }
  Result<TilesManifest> next = nextManifest();
  if (!next) return std::unexpected(std::move(next.error()));
  // Has to be in place before the steps below: lowerTiles and removeObsolete read manifest_
  // directly, and the index is built from it.
  manifest_ = std::move(*next);

  const TileIndex index(manifest_);
  std::set<CellKey> drawable;
  for (const TilesCell& cell : manifest_.Cells) drawable.insert({cell.X, cell.Y});
  const std::set<TileAddress> dirty = dirtyZeroTiles(index);
  const auto exists = [&](const TileAddress& tile) { return index.exists(tile.floor, tile.z, tile.x, tile.y); };
  // Reads and writes of the lower zooms come back through this object, so its tiles are counted
  // and replaced by the same rules as the others.
  LowerZooms lower(
      dirty, lowerTiles(dirty, index), exists,
      [&](const TileAddress& tile, unsigned worker) { return readTile(tile, worker); },
      [&](const TileAddress& tile, std::string_view png, unsigned worker) { return writeTile(tile, png, worker); });
  if (Status drawn = drawZeroAndAbove(dirty, index, drawable, lower); !drawn) return std::unexpected(std::move(drawn.error()));
  // Must follow the drawing of all zoom-0 tiles, since their halves are what the lower zooms are
  // made from.
  if (Status drawn = lower.finish(workers_); !drawn) return std::unexpected(std::move(drawn.error()));
  for (const auto& list : readWarnings_) report_.warnings.insert(report_.warnings.end(), list.begin(), list.end());

  // A run that drew nothing and ends with the manifest already published
  // leaves it alone: the flush waits for every other program's writes too.
  const std::string text = writeTilesManifest(manifest_);
  // Compares the text the two manifests would be written as. Even with no tile drawn it can
  // differ, for instance when a cell's file has a new time, or when a cell went away with its
  // tiles.
  if (!dirty.empty() || !previous_ || writeTilesManifest(*previous_) != text) {
    flushFolder(root_);
    if (Status written = fs::writeFileAtomic(root_ / tilesManifestName, text, ".tiles-*.json"); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  // Comes after publishing: until the new manifest is in place, readers follow the old one and may
  // still ask for these tiles.
  removeObsolete(index);
  report_.manifest = manifest_;
  return std::move(report_);
}

}  // namespace

// Builds a fresh object for each call, so nothing but the files on disk carries over between runs.
Result<BaseMapReport> renderBaseMap(const std::vector<CellFiles>& cells, const BaseMapOptions& options) {
  Run run(options);
  return run(cells);
}

}  // namespace wardmere::world
