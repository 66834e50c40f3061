#pragma once

#include "internal/common/json_writer.hpp"
#include "internal/config/config.hpp"

namespace wardmere::api::snapshot {

// The map configuration object clients draw with, keys in ascending byte
// order. The tile folder on disk is never sent.
void mapConfig(JsonWriter& writer, const config::Config& config);

}  // namespace wardmere::api::snapshot
