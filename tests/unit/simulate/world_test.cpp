// Tests of the simulated world.
// The simulated world: every snapshot it makes passes the rules a real one
// must pass (over the ingest endpoint and as a state file), players stay
// where they were sent, and a seed replays the same world.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <set>

#include "cmd/simulate/delivery.hpp"
#include "cmd/simulate/world.hpp"
#include "internal/api/models/decode.hpp"
#include "internal/bridge/bridge.hpp"

namespace wardmere::simulate {
namespace {

using namespace std::chrono_literals;

const timefmt::Time start = timefmt::fromUnixSeconds(1'800'000'000);

WorldOptions busy() {
  return {.players = 1000, .seed = 7, .deathsPerHour = 3600, .safehouses = 40, .factions = 8, .churnPerMinute = 120};
}

TEST(SimulateWorldTest, EverySnapshotPassesTheSnapshotRulesAndKeepsItsShape) {
  World world(busy(), start);
  std::set<std::string> deathIDs;
  for (int second = 1; second <= 600; second += 3) {
    const auto now = start + std::chrono::seconds(second);
    const api::State state = world.step(now);
    ASSERT_TRUE(api::Validate(state)) << "at second " << second << ": " << api::Validate(state).error().text();
    ASSERT_EQ(state.Players->size(), 1000u);
    ASSERT_TRUE(state.Deaths && state.Safehouses && state.Factions);
    EXPECT_EQ(state.Safehouses->size(), 40u);
    EXPECT_EQ(state.Factions->size(), 8u);
    std::size_t inFactions = 0;
    for (const auto& faction : *state.Factions) inFactions += faction.Members->size();
    std::size_t withFaction = 0;
    for (const auto& player : *state.Players) {
      withFaction += player.Faction.empty() ? 0 : 1;
      ASSERT_LE(std::abs(player.X - defaultCentre.X), defaultHalfWidth) << player.ID;
      ASSERT_LE(std::abs(player.Y - defaultCentre.Y), defaultHalfWidth) << player.ID;
      ASSERT_TRUE(timefmt::parse(player.UpdatedAt)) << player.UpdatedAt;
      ASSERT_EQ(timefmt::formatNano(now), player.UpdatedAt);
    }
    EXPECT_EQ(inFactions, withFaction);
    for (const auto& death : *state.Deaths) deathIDs.insert(death.ID);
    // The decoder must read back what the encoder wrote, byte for byte.
    const std::string encoded = api::encode(state);
    auto decoded = api::parseState(encoded);
    ASSERT_TRUE(decoded) << decoded.error().text();
    const std::string again = api::encode(*decoded);
    const auto differ = std::mismatch(again.begin(), again.end(), encoded.begin(), encoded.end());
    ASSERT_TRUE(again == encoded) << "wrote " << encoded.substr(std::max<std::ptrdiff_t>(0, differ.second - encoded.begin() - 60), 120)
                                  << "\nread back " << again.substr(std::max<std::ptrdiff_t>(0, differ.first - again.begin() - 60), 120);
  }
  // One death a second for ten minutes: hundreds, some of the time dead players are picked again.
  EXPECT_GT(deathIDs.size(), 300u);
  EXPECT_LT(deathIDs.size(), 900u);
}

TEST(SimulateWorldTest, PlayersJoinAndLeave) {
  World world(busy(), start);
  const api::State first = world.step(start + 1s);
  const api::State later = world.step(start + 120s);
  std::set<std::string> before;
  for (const auto& player : *first.Players) before.insert(player.ID);
  std::size_t newcomers = 0;
  for (const auto& player : *later.Players) newcomers += before.contains(player.ID) ? 0 : 1;
  // About 240 leave (and as many join) in two minutes at 120 a minute.
  EXPECT_GT(newcomers, 150u);
  EXPECT_LT(newcomers, 350u);
}

TEST(SimulateWorldTest, PlayersWalkBetweenTheGivenPlaces) {
  const std::vector<Point> places = {{300, 400}, {900, 1200}, {-50000, 80000}};
  World world({.players = 50, .seed = 3, .deathsPerHour = 0, .safehouses = 3, .factions = 0, .churnPerMinute = 0,
               .places = places},
              start);
  const auto near = [&](double x, double y) {
    for (const Point& place : places) {
      if (std::abs(x - place.X) <= 6 && std::abs(y - place.Y) <= 6) return true;
    }
    return false;
  };
  const auto first = world.step(start + 1s);
  for (const auto& house : *first.Safehouses) EXPECT_TRUE(near(house.X, house.Y)) << house.ID;
  // On their way from place to place they stay inside the box the places span.
  for (int second = 2; second < 4000; second += 50) {
    const auto state = world.step(start + std::chrono::seconds(second));
    for (const auto& player : *state.Players) {
      ASSERT_GE(player.X, -50006);
      ASSERT_LE(player.X, 906);
      ASSERT_GE(player.Y, 394);
      ASSERT_LE(player.Y, 80006);
      ASSERT_TRUE(player.Faction.empty());
    }
  }
}

TEST(SimulateWorldTest, TheSeedReplaysTheSameWorld) {
  World first(busy(), start);
  World again(busy(), start);
  WorldOptions other = busy();
  other.seed = 8;
  World different(other, start);
  for (int second = 1; second < 30; ++second) {
    const auto now = start + std::chrono::seconds(second);
    const std::string expected = api::encode(first.step(now));
    EXPECT_EQ(api::encode(again.step(now)), expected);
    EXPECT_NE(api::encode(different.step(now)), expected);
  }
}

TEST(SimulateWorldTest, TheStateFileIsWhatTheBridgeAccepts) {
  World world(busy(), start);
  world.step(start + 300s);  // some deaths to carry
  const auto now = start + 301s;
  const api::State state = world.step(now);
  ASSERT_FALSE(state.Deaths->empty());
  const std::int64_t written = timefmt::unixMillis(now);
  auto decoded = bridge::Decode(encodeStateFile(state, written), now, written - 1);
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->generatedAtMs, written);
  // Times go through whole milliseconds; the world's own are already whole.
  EXPECT_EQ(api::encode(decoded->state), api::encode(state));
}

}  // namespace
}  // namespace wardmere::simulate
