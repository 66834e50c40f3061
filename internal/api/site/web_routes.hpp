#pragma once

#include <memory>

#include "internal/http/files.hpp"
#include "internal/http/router.hpp"

namespace wardmere::api::site {

// GET /healthz: 200 {"status":"ok"}, answered on the I/O thread.
void health(http::Router& router);

// GET /tiles/*: image files below the tile folder, cacheable for a day. A tile
// held in memory is answered on the I/O thread; the others are read on the
// handler pool.
class Tiles {
 public:
  explicit Tiles(std::shared_ptr<const http::FileSystem> files);
  // With `quickly`, only from memory: false when the disk would be needed.
  bool serve(http::Request& request, http::Response& response, bool quickly) const;

 private:
  std::shared_ptr<const http::FileSystem> files_;
};
void tiles(http::Router& router, std::shared_ptr<const http::FileSystem> tileFiles);

// Every other GET: the web client's files, with the single-page shell for
// paths whose last segment has no extension; API paths are 404.
http::HandlerFunc frontend(std::shared_ptr<const http::FileSystem> assets);

}  // namespace wardmere::api::site
