// The six demo players and where they are at each loop tick.
#include "internal/api/state/demo_players.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace wardmere::api {
namespace {

// Each name also makes its player's ID, such as "demo-Joran", so the names must differ; their
// order sets each player's ellipse, phase and health.
constexpr std::array<std::string_view, 6> roster{"Joran", "Raven", "Ash", "Marlow", "Scout", "Ellis"};
constexpr double centreX = 12000;
constexpr double centreY = 6800;
constexpr double ticksPerRadian = 35;

}  // namespace

std::vector<Player> demoPlayers(std::int64_t tick, timefmt::Time now) {
  const std::string sessionStart = timefmt::formatSeconds(now - std::chrono::hours(2));
  std::vector<Player> players;
  players.reserve(roster.size());
  for (std::size_t index = 0; index < roster.size(); ++index) {
    const double i = static_cast<double>(index);
    // At tick 35 the first player (i = 0) has angle 1 and stands near (12093, 6849). The radii
    // grow by 60 and 40 with each player, up to 410 by 290 for i = 5.
    const double angle = static_cast<double>(tick) / ticksPerRadian + i;
    players.push_back(Player{
        .ID = "demo-" + std::string(roster[index]),
        .Username = std::string(roster[index]),
        .X = centreX + (60 * i + 110) * std::sin(angle),
        .Y = centreY + (40 * i + 90) * std::cos(angle),
        .Z = 0,
        .Alive = true,
        .Health = 94 - i,
        .Vehicle = roster[index] == "Ash",
        .Faction = "Tavrin",
        .SessionStart = sessionStart,
    });
  }
  return players;
}

}  // namespace wardmere::api
