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

}  // namespace wardmere::api::snapshot
