// A backlog of publications merged into the events that bring a viewer to the latest state at once.
#pragma once

#include <vector>

#include "internal/api/state/subscriber.hpp"

namespace wardmere::api::feed {

// The events of `batches` in order, less those a later one supersedes: of a
// player's positions and states between its joins and leaves only the last
// is kept (as "player.state" when any of them was one, since a state frame
// reports the whole player too), and of the server's states only the last.
// Joins, leaves and every other event stay, in order.
std::vector<EventPtr> coalesce(const std::vector<Batch>& batches);

}  // namespace wardmere::api::feed
