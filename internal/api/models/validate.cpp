// Checks a game snapshot before it is applied.
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "internal/api/models/models.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::api {
namespace {

// Counts bytes, not characters: a limit of 128 leaves room for 64 letters of two bytes each in
// UTF-8.
bool sizeBetween(std::string_view text, std::size_t low, std::size_t high) {
  return text.size() >= low && text.size() <= high;
}

// Only the player list has to be present, though it may be empty; an absent list of another kind
// passes. Runs before the other checks because Validate dereferences Players straight after it.
bool collectionsValid(const State& state) {
  const auto within = [](const auto& list, std::size_t limit) { return !list || list->size() <= limit; };
  return state.Players && state.Players->size() <= 1000 && within(state.Deaths, 1000) &&
         within(state.Safehouses, 5000) && within(state.Factions, 1000);
}

bool playersValid(const std::vector<Player>& players) {
  // Holds views of the ids, not copies, which works because the players stay in place and
  // unchanged for the whole loop.
  std::unordered_set<std::string_view> seen;
  seen.reserve(players.size());
  for (const auto& player : players) {
    if (!sizeBetween(player.ID, 1, 128) || !sizeBetween(player.Username, 1, 128) ||
        !validCoord(player.X, player.Y, player.Z)) {
      return false;
    }
    // Written as a negated range so that NaN is refused too: NaN >= 0 is false, so the negation is
    // true. An absent health passes.
    if (player.Health && !(*player.Health >= 0 && *player.Health <= 100)) return false;
    if (!seen.insert(player.ID).second) return false;
  }
  return true;
}

// Zero, negative and NaN sizes fail the first comparison, infinity the second; 10000 itself
// passes.
bool extentValid(double extent) { return extent > 0 && extent <= 10000; }

}  // namespace

bool validCoord(double x, double y, double z) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::abs(x) <= 1000000 &&
         std::abs(y) <= 1000000 && z >= -32 && z <= 64;
}

// Stops at the first failure, so the message names the earliest failing group and not the record.
Status Validate(const State& state) {
  if (!collectionsValid(state)) return fail("invalid collection sizes or missing players");
  if (!playersValid(*state.Players)) return fail("invalid player");
  if (state.Deaths) {
    for (const auto& death : *state.Deaths) {
      if (death.ID.empty() || death.PlayerID.empty() || !validCoord(death.X, death.Y, death.Z)) {
        return fail("invalid death");
      }
      if (!timefmt::parse(death.Timestamp)) return fail("invalid death timestamp");
    }
  }
  if (state.Safehouses) {
    for (const auto& house : *state.Safehouses) {
      if (house.ID.empty() || !validCoord(house.X, house.Y, house.Z) || !extentValid(house.Width) ||
          !extentValid(house.Height)) {
        return fail("invalid safehouse");
      }
    }
  }
  return {};
}

}  // namespace wardmere::api
