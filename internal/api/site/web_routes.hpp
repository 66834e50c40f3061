#pragma once

#include <memory>

#include "internal/http/files.hpp"
#include "internal/http/router.hpp"

namespace wardmere::api::site {

// GET /healthz: 200 {"status":"ok"}.
http::HandlerFunc health();

// GET /tiles/*: image files below the tile folder, cacheable for a day.
http::HandlerFunc tiles(std::shared_ptr<const http::FileSystem> tileFiles);

// Every other GET: the web client's files, with the single-page shell for
// paths whose last segment has no extension; API paths are 404.
http::HandlerFunc frontend(std::shared_ptr<const http::FileSystem> assets);

}  // namespace wardmere::api::site
