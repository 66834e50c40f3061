// The second feed protocol's message: one publication's frames for a viewer
// as lines of one text message, a player's position and state frames leaving
// out what did not change since the last frame about that player.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <string>
#include <vector>

#include "internal/api/models/models.hpp"

namespace wardmere::api::feed {

// Player id → the last frame about that player sent on a connection, whole:
// what the client holds of the player.
using Bases = boost::unordered_flat_map<std::string, EventPtr>;

// Equal records, whether or not the frames are the same objects.
bool sameBases(const Bases& a, const Bases& b);

// The message text for `frames` (each line a frame, in order), sent to a
// connection whose client holds `bases`; `bases` then holds what it holds
// after. Nothing when `frames` is empty.
std::string messageText(const std::vector<EventPtr>& frames, Bases& bases);

}  // namespace wardmere::api::feed
