// Who sees which player, and in what detail.
#pragma once

#include <optional>
#include <string>

#include "internal/api/models/models.hpp"
#include "internal/api/models/viewer.hpp"
#include "internal/config/config.hpp"

namespace wardmere::api::privacy {

// What decides how a player is shown: the privacy settings and whether the
// demo world is shown.
struct Sight {
  const config::PrivacyConfig& privacy;
  bool demo = false;
};

// The one privacy filter for players: the player as this viewer may see it,
// or nothing when the viewer may not see it at all.
std::optional<Player> visiblePlayer(const Sight& sight, const Player& player, const Viewer& viewer);

// True when visiblePlayer would give the player back unchanged, so that a
// caller handling many players can skip the copy.
bool seenAsStored(const Sight& sight, const Player& player, const Viewer& viewer);

// Viewers of one class are shown every player alike (the same players with the
// same data), so work done for one of them serves the whole class.
std::string sightClass(const Sight& sight, const Viewer& viewer);

}  // namespace wardmere::api::privacy
