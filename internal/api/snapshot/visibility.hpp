#pragma once

#include <optional>

#include "internal/api/models/models.hpp"
#include "internal/api/team/viewer.hpp"

namespace wardmere::api {
class Service;
}

namespace wardmere::api::snapshot {

// The one privacy filter for players: the player as this viewer may see it,
// or nothing when the viewer may not see it at all. Reads the privacy
// settings and the demo flag; the caller holds `mu` (either side).
std::optional<Player> visiblePlayer(const Service& service, const Player& player, const Viewer& viewer);

// The centre of the grid square of side `radius` × √2 that holds `value`, so
// that the true point lies within `radius` of the shown one.
double fuzzyCoordinate(double value, double radius);

}  // namespace wardmere::api::snapshot
