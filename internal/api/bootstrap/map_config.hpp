// The map configuration object clients draw with.
#pragma once

#include "internal/api/state/base_map.hpp"
#include "internal/common/json_writer.hpp"
#include "internal/config/config.hpp"

namespace wardmere::api::bootstrap {

// The map configuration object clients draw with, keys in ascending byte
// order. The tile folder on disk is never sent. With a base map its manifest
// decides the geometry, floors, zooms, centre and tile address, and the
// object adds, per floor, the squares its tiles cover (`tileBounds`, edges
// west, north, east, south with the last two exclusive) and the key of kinds
// (`legend`).
void mapConfig(JsonWriter& writer, const config::Config& config, const BaseMap* baseMap);

}  // namespace wardmere::api::bootstrap
