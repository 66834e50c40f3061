// A small most-recently-used list of grids behind one lock; a grid being read is a future the others wait on.
#include "internal/world/grid_cache.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "internal/common/read_file.hpp"

namespace wardmere::world {

namespace {

constexpr std::size_t maxGridBytes = 64u << 20;

}  // namespace

// The set is held by reference, so the caller must keep it alive as long as the cache. A capacity
// of 0 becomes 1, since get always inserts an entry.
GridCache::GridCache(std::filesystem::path folder, const std::set<CellKey>& cells, std::size_t capacity)
    : folder_(std::move(folder)), cells_(cells), capacity_(std::max<std::size_t>(capacity, 1)) {}

std::filesystem::path GridCache::pathOf(const std::filesystem::path& folder, std::int64_t x, std::int64_t y) {
  return folder / fmt::format("{}_{}.grid", x, y);
}

std::shared_ptr<const CellGrid> GridCache::get(std::int64_t x, std::int64_t y) {
  const CellKey key{x, y};
  if (!cells_.contains(key)) return nullptr;
  std::promise<Grid> reading;
  std::shared_future<Grid> known;
  {
    const std::scoped_lock lock(mutex_);
    const auto found = std::ranges::find(entries_, key, &Entry::key);
    if (found != entries_.end()) {
      // Moves the hit to the front and keeps the order of the rest: A B C with C found becomes C A
      // B.
      std::rotate(entries_.begin(), found, found + 1);
      known = entries_.front().grid;
    } else {
      // Dropping an entry still being read is harmless to its waiters, who hold their own
      // shared_future.
      if (entries_.size() == capacity_) entries_.pop_back();
      entries_.insert(entries_.begin(), Entry{key, reading.get_future().share()});
    }
  }
  if (known.valid()) return known.get();
  // Runs without the lock: other cells stay available during the read, and read locks the same
  // mutex to add a warning.
  Grid grid = read(x, y);
  // A null grid is published too, so a failed file isn't tried again while its entry is kept.
  reading.set_value(grid);
  return grid;
}

GridCache::Grid GridCache::read(std::int64_t x, std::int64_t y) {
  const std::string path = pathOf(folder_, x, y).string();
  Result<std::string> bytes = fs::readFile(path, maxGridBytes);
  Result<CellGrid> decoded = bytes ? decodeGrid(*bytes) : std::unexpected(std::move(bytes.error()));
  if (decoded) return std::make_shared<const CellGrid>(std::move(*decoded));
  const std::scoped_lock lock(mutex_);
  warnings_.push_back(fmt::format("{}: {}", path, decoded.error().text()));
  return nullptr;
}

std::vector<std::string> GridCache::takeWarnings() {
  const std::scoped_lock lock(mutex_);
  return std::move(warnings_);
}

}  // namespace wardmere::world
