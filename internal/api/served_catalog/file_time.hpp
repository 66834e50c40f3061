// The modification time of a file the service watches for changes.
#pragma once

#include <optional>
#include <string>

#include "internal/common/timefmt.hpp"

namespace wardmere::api {

// None when the file cannot be looked at (most often: it does not exist).
std::optional<timefmt::Time> modificationTime(const std::string& path);

}  // namespace wardmere::api
