// The second protocol's message: one publication's frames for a viewer, unchanged members left out.
// The second feed protocol's message: one publication's frames for a viewer
// as lines of one text message, a player's position and state frames leaving
// out what did not change since the last frame about that player.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <string>
#include <vector>

#include "internal/api/models/models.hpp"

namespace wardmere::api::feed {

// Player id → the last frame about that player sent on a connection, whole:
// what the client holds of the player.
using Bases = boost::unordered_flat_map<std::string, EventPtr>;

// Players of a connection's `Bases` it was never sent a frame about: it
// follows, with those left out, the records of viewers that were.
using Unsent = boost::unordered_flat_set<std::string>;

// The message text for `frames` (each line a frame, in order), sent to a
// connection whose client holds `bases` less `unsent`; `bases` then holds
// what others following them hold after, and `unsent` loses every player
// the message tells of. Nothing when `frames` is empty.
std::string messageText(const std::vector<EventPtr>& frames, Bases& bases, Unsent& unsent);

// Whether `frames` tell of a player in `unsent`.
bool tellsOf(const std::vector<EventPtr>& frames, const Unsent& unsent);

}  // namespace wardmere::api::feed
