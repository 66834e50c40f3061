// What differs between the systems: running, stopping and the service manager.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "internal/common/error.hpp"

namespace wardmere::platform {

// The run function: works until `stop` is requested, then returns.
using RunFunction = std::function<Status(std::stop_token stop)>;

// Runs `run` in the console, or under the service control manager when the
// process was started as a Windows service.
Status Run(const RunFunction& run);

// Runs `run` with a stop request on the interrupt and terminate signals, stops
// listening for them afterwards, and returns what `run` returned.
Status console(const RunFunction& run);

// Raises the soft limit on open descriptors to the hard limit and logs the
// limits the process runs with (one line).
void raiseDescriptorLimit();

// The -service actions: install, start, stop, remove.
Status Control(const std::string& action, const std::string& configPath);

}  // namespace wardmere::platform
