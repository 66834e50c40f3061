#pragma once

#include <string_view>
#include <vector>

#include "internal/api/markers/marker.hpp"
#include "internal/api/team/viewer.hpp"
#include "internal/common/error.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::api::markers {

// Who sees a stored marker: administrators every one; "public" everybody;
// "faction" signed-in viewers of the row's non-empty faction; "private" its
// owner; nothing else anyone.
bool markerVisible(std::string_view visibility, std::string_view ownerID, std::string_view faction,
                   const Viewer& viewer);

// The markers this viewer may see, in the order the database returns them.
// Rows that cannot be read or decoded are skipped; a failing query fails.
Result<std::vector<Marker>> markers(database::Database& db, const Viewer& viewer);

}  // namespace wardmere::api::markers
