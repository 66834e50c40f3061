#include "internal/api/snapshot/visibility.hpp"

#include <cmath>

#include "internal/api/service/service.hpp"

namespace wardmere::api::snapshot {

namespace {

constexpr double squareRootOfTwo = 1.4142135623730951;

// Signed-in viewers see a player in full only for one of these reasons, in
// this order; otherwise not at all (never through the public modes).
bool fullSight(const config::PrivacyConfig& privacy, const Player& player, const auth::User& viewer) {
  return viewer.Role == "admin" || (!viewer.PlayerID.empty() && viewer.PlayerID == player.ID) ||
         privacy.PlayerSeeAll || (!viewer.Faction.empty() && viewer.Faction == player.Faction);
}

// The centre of the grid square of side `radius` × √2 that holds `value`, so
// that the true point lies within `radius` of the shown one. No randomness: a
// player who stays inside one square shows no movement.
double fuzzyCoordinate(double value, double radius) {
  const double step = radius * squareRootOfTwo;
  return std::floor(value / step) * step + 0.5 * step;
}

}  // namespace

std::optional<Player> visiblePlayer(const Service& service, const World& world, const Player& player,
                                    const Viewer& viewer) {
  return visiblePlayer(Sight{service.Config.Privacy, world.demo}, player, viewer);
}

std::optional<Player> visiblePlayer(const Sight& sight, const Player& player, const Viewer& viewer) {
  if (sight.demo) return player;
  const config::PrivacyConfig& privacy = sight.privacy;
  if (viewer) {
    if (!fullSight(privacy, player, *viewer)) return std::nullopt;
    Player shown = player;
    if (!isAdministrator(viewer)) shown.SteamID.clear();
    return shown;
  }
  if (privacy.PublicPlayers == "exact") {
    Player shown = player;
    shown.SteamID.clear();
    shown.Health.reset();
    shown.Faction.clear();
    return shown;
  }
  if (privacy.PublicPlayers == "fuzzy") {
    Player shown = player;
    shown.X = fuzzyCoordinate(player.X, privacy.FuzzyRadius);
    shown.Y = fuzzyCoordinate(player.Y, privacy.FuzzyRadius);
    shown.Z = 0;
    shown.Approximate = true;
    shown.SteamID.clear();
    shown.Health.reset();
    shown.VehicleType.clear();
    shown.Faction.clear();
    return shown;
  }
  return std::nullopt;
}

bool seenAsStored(const Sight& sight, const Player& player, const Viewer& viewer) {
  if (sight.demo) return true;
  return viewer && fullSight(sight.privacy, player, *viewer) &&
         (isAdministrator(viewer) || player.SteamID.empty());
}

std::string sightClass(const Sight& sight, const Viewer& viewer) {
  if (sight.demo) return "demo";
  if (!viewer) return "public";
  if (isAdministrator(viewer)) return "admin";
  if (sight.privacy.PlayerSeeAll) return "all";
  // Otherwise a viewer sees its own player and its faction's. The length
  // keeps the two apart whatever characters they hold.
  return "player:" + std::to_string(viewer->PlayerID.size()) + ":" + viewer->PlayerID + viewer->Faction;
}

}  // namespace wardmere::api::snapshot
