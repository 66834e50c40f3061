// Who sees which player, and in what detail.
#include "internal/api/privacy/players.hpp"

#include <chrono>

#include "internal/common/timefmt.hpp"

namespace wardmere::api::privacy {

namespace {

// Signed-in viewers see a player in full only for one of these reasons, in
// this order; otherwise not at all (never through the public modes).
bool fullSight(const config::PrivacyConfig& privacy, const Player& player, const auth::User& viewer) {
  return viewer.Role == "admin" || (!viewer.PlayerID.empty() && viewer.PlayerID == player.ID) ||
         privacy.PlayerSeeAll || (!viewer.Faction.empty() && viewer.Faction == player.Faction);
}

// The minute of a time text: an approximate player's record must not tell
// when it last moved, nor when it was last in another square.
std::string wholeMinute(const std::string& text) {
  const auto time = timefmt::parse(text);
  return time ? timefmt::formatSeconds(std::chrono::floor<std::chrono::minutes>(*time)) : std::string{};
}

}  // namespace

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
    // Placed by the state service as the player moved; a record it did not
    // place is not shown rather than shown where it is.
    if (!player.Fuzzy) return std::nullopt;
    Player shown = player;
    shown.X = player.Fuzzy->X;
    shown.Y = player.Fuzzy->Y;
    shown.Z = 0;
    shown.Fuzzy.reset();
    shown.UpdatedAt = wholeMinute(player.UpdatedAt);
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

}  // namespace wardmere::api::privacy
