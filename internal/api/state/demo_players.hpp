// The six demo players and where they are at each loop tick.
#pragma once

#include <cstdint>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::api {

// The six demo players at loop tick `tick` (the first tick is 1): each runs an
// ellipse around (12000, 6800), one radian out of phase with the one before,
// a full turn every 2π·35 ticks. Their session began two hours before `now`.
std::vector<Player> demoPlayers(std::int64_t tick, timefmt::Time now);

}  // namespace wardmere::api
