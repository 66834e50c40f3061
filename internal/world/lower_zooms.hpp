// The zooms below 0, each tile drawn from its children's pixels as soon as the last of them is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/world/png_image.hpp"
#include "internal/world/tile_render.hpp"

namespace wardmere::world {

class LowerZooms {
 public:
  // A child not drawn in this run, from the tile folder; null when it cannot
  // be read (the caller keeps the warning).
  using ReadTile = std::function<std::optional<RgbaImage>(const TileAddress&, unsigned worker)>;
  using WriteTile = std::function<Status(const TileAddress&, std::string_view png, unsigned worker)>;
  using Exists = std::function<bool(const TileAddress&)>;

  // `drawn` holds the zoom-0 tiles this run draws (and reports through
  // add), `below[n]` the tiles of zoom −1 − n to draw. Only those of a
  // tile's children that `exists` are read or waited for.
  LowerZooms(const std::set<TileAddress>& drawn, std::vector<std::set<TileAddress>> below, Exists exists,
             ReadTile read, WriteTile write);

  // A tile drawn in this run, with its pixels at half size (shrinkTile);
  // draws, encodes and writes every lower tile that it completes, on the
  // calling thread.
  Status add(const TileAddress& tile, RgbaImage half, unsigned worker);

  // After every zoom-0 tile is in: the lower tiles none of whose children
  // were drawn in this run (new zooms below a map that grew), from the files.
  Status finish(unsigned workers);

 private:
  struct Waiting {
    int missing = 0;  // children drawn in this run still to come
    std::array<std::optional<RgbaImage>, 4> quarters;
  };

  // Draws, encodes and writes `tile` from the quarters given and its other
  // children's files.
  Result<RgbaImage> draw(const TileAddress& tile, std::array<std::optional<RgbaImage>, 4> quarters, unsigned worker);

  Exists exists_;
  ReadTile read_;
  WriteTile write_;
  std::mutex mutex_;
  std::map<TileAddress, Waiting> waiting_;
  std::vector<std::vector<TileAddress>> idle_;  // by zoom −1 − z: nothing drawn below them
};

}  // namespace wardmere::world
