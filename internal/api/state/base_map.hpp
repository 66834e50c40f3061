// The base map the indexer rendered into the tile folder, as the server shows it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "internal/common/error.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/world/tiles_manifest.hpp"

namespace wardmere::api {

struct BaseMap {
  world::TilesManifest manifest;
  timefmt::Time modified;  // the manifest file's
  // Changes with every new manifest, so that tile addresses do too: browsers
  // keep tiles for a day, and a re-render must not wait for that.
  std::string version;
  // Per floor, the rectangle of squares its tiles cover: the squares of the
  // cells that hold the floor, within the manifest's bounds.
  std::map<std::int64_t, world::TileBounds> floorBounds;

  // Whether `name` ("0/-2/3/4.png") is a tile place the page may ask for: a
  // rendered floor and zoom, and a tile that overlaps that floor's rectangle.
  // Such a place without a file holds nothing: only tiles that hold something
  // are written.
  bool holdsTile(std::string_view name) const;
};

// The manifest at `path`, modified at `modified`, when it is a base map of
// game build `build`.
Result<BaseMap> readBaseMap(const std::string& path, std::int64_t build, timefmt::Time modified);

}  // namespace wardmere::api
