#pragma once

#include <memory>

#include "internal/api/http/files.hpp"
#include "internal/api/http/router.hpp"

namespace wardmere::api::http {

// GET /healthz: 200 {"status":"ok"}.
HandlerFunc health();

// GET /tiles/*: image files below the tile folder, cacheable for a day.
HandlerFunc tiles(std::shared_ptr<const FileSystem> tileFiles);

// Every other GET: the web client's files, with the single-page shell for
// paths whose last segment has no extension; API paths are 404.
HandlerFunc frontend(std::shared_ptr<const FileSystem> assets);

}  // namespace wardmere::api::http
