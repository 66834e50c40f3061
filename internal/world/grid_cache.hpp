// The cell grids the drawing workers share, read from the tile folder's cache and kept while recently used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "internal/world/cell_grid.hpp"

namespace wardmere::world {

class GridCache {
 public:
  using CellKey = std::pair<std::int64_t, std::int64_t>;  // (x, y)

  // `cells` are those with a grid file; `capacity` bounds the grids kept
  // (besides those still held by callers).
  GridCache(std::filesystem::path folder, const std::set<CellKey>& cells, std::size_t capacity);

  // Cell (x, y)'s grid, or null when there is none or its file cannot be
  // read (a warning). Two workers asking for the same grid read it once.
  std::shared_ptr<const CellGrid> get(std::int64_t x, std::int64_t y);

  // The grid file of cell (x, y) in `folder`.
  static std::filesystem::path pathOf(const std::filesystem::path& folder, std::int64_t x, std::int64_t y);

  std::vector<std::string> takeWarnings();

 private:
  using Grid = std::shared_ptr<const CellGrid>;
  struct Entry {
    CellKey key;
    std::shared_future<Grid> grid;
  };
  Grid read(std::int64_t x, std::int64_t y);

  std::filesystem::path folder_;
  const std::set<CellKey>& cells_;
  std::size_t capacity_;
  std::mutex mutex_;
  std::vector<Entry> entries_;  // most recently used first
  std::vector<std::string> warnings_;
};

}  // namespace wardmere::world
