// Writes any parsed JSON value back out through the project's writer.
#pragma once

#include <boost/json/fwd.hpp>

#include "internal/common/json_writer.hpp"

namespace wardmere::json {

// Any parsed JSON value through the project's writer, objects in the order
// their members were read. Used where a value is passed on without being
// interpreted (the catalog's metadata).
void writeJsonValue(JsonWriter& writer, const boost::json::value& value);

}  // namespace wardmere::json
