#pragma once

#include <memory>
#include <string>

#include "internal/api/http/files.hpp"
#include "internal/api/http/router.hpp"
#include "internal/api/http/server.hpp"

namespace wardmere::api::http {

// The public pipeline around a route table, outermost first: crash recovery,
// the security headers with the origin check, the router.
Site publicSite(const std::string& origin, Router router);

// The web client's files: the folder `staticDir` when it is set, otherwise the
// build embedded in the program.
std::shared_ptr<const FileSystem> webClient(const std::string& staticDir);

}  // namespace wardmere::api::http
