// Serving: both listeners and the workers beside them, and their orderly stop.
#pragma once

#include <functional>
#include <stop_token>
#include <vector>

#include "internal/common/error.hpp"
#include "internal/api/deps/handler_deps.hpp"
#include "internal/config/config.hpp"


namespace wardmere::server {

// A task that runs beside the listeners until its stop token is requested.
using Worker = std::function<void(std::stop_token)>;

// Serving: starts the workers and both listeners, waits for `stop` or for a
// listener to fail, then stops in order: the workers are told to stop, both
// listeners get one shared 5-second budget for the requests in flight, and the
// workers are waited for, so the caller may close the database afterwards.
// Returns "HTTP listener stopped" when a listener failed.
// The sites' handlers get `deps`.
Status serve(const config::Config& config, const api::HandlerDeps& deps, std::vector<Worker> workers, std::stop_token stop);

}  // namespace wardmere::server
