// The server's start-up stages in their fixed order, then serving.
#pragma once

#include <stop_token>

#include "cmd/server/options.hpp"
#include "internal/common/error.hpp"

namespace wardmere::server {

// The start-up stages in their fixed order; returns when a one-shot action is
// done, when serving has stopped, or at the first failing stage.
Status run(const Options& options, std::stop_token stop);

}  // namespace wardmere::server
