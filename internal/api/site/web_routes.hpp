// The health check, the web client's routes and the base-map tiles.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "internal/http/files.hpp"
#include "internal/http/router.hpp"

namespace wardmere::api::site {

// GET /healthz: 200 {"status":"ok"}, answered on the I/O thread.
void health(http::Router& router);

// Whether a tile name without a file is a place of the base map in force,
// where nothing was drawn.
using BlankTile = std::function<bool(std::string_view name)>;

// GET /tiles/*: image files below the tile folder, cacheable for a day. A tile
// held in memory is answered on the I/O thread; the others are read on the
// handler pool. A missing tile at a blank place of the base map is a
// transparent image, not an error: the page asks for every tile in a floor's
// rectangle, and a rendered map only writes the tiles that hold something.
class Tiles {
 public:
  Tiles(std::shared_ptr<const http::FileSystem> files, BlankTile blank);
  // With `quickly`, only from memory: false when the disk would be needed.
  bool serve(http::Request& request, http::Response& response, bool quickly) const;

 private:
  std::shared_ptr<const http::FileSystem> files_;
  BlankTile blank_;
};
void tiles(http::Router& router, std::shared_ptr<const http::FileSystem> tileFiles, BlankTile blank);

// Every other GET: the web client's files, with the single-page shell for
// paths whose last segment has no extension; API paths are 404.
http::HandlerFunc frontend(std::shared_ptr<const http::FileSystem> assets);

}  // namespace wardmere::api::site
