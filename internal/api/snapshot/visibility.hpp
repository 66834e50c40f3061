#pragma once

#include <optional>

#include "internal/api/models/models.hpp"
#include "internal/api/team/viewer.hpp"

namespace wardmere::api {
class Service;
struct World;
}

namespace wardmere::api::snapshot {

// The one privacy filter for players: the player as this viewer may see it,
// or nothing when the viewer may not see it at all. Reads the privacy
// settings and the world's demo flag.
std::optional<Player> visiblePlayer(const Service& service, const World& world, const Player& player,
                                    const Viewer& viewer);

}  // namespace wardmere::api::snapshot
