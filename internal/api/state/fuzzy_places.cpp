// Each published player's approximate place, carried from one world to the next.
#include "internal/api/state/state_service.hpp"

namespace wardmere::api {

void StateService::placeFuzzy(PlayerMap& players, const PlayerMap& held) const {
  if (!fuzzyGrid_) return;
  for (auto& [id, player] : players) {
    const auto before = held.find(id);
    const auto& shown = before != held.end() ? before->second.Fuzzy : std::optional<FuzzyPlace>{};
    player.Fuzzy = fuzzyGrid_->place(id, player.X, player.Y, shown);
  }
}

}  // namespace wardmere::api
