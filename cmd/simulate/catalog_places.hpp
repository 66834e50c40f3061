// The positions of a catalog file's places, for the simulated players to walk between.
#pragma once

#include <string>
#include <vector>

#include "cmd/simulate/world.hpp"
#include "internal/common/error.hpp"

namespace wardmere::simulate {

// The positions of the catalog file's places; an error when it has none.
Result<std::vector<Point>> catalogPlaces(const std::string& path);

}  // namespace wardmere::simulate
