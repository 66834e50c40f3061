// The simulated players and how they move between places.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/common/timefmt.hpp"

// A believable game world in memory: players walking or driving between
// places, dying and coming back, joining and leaving, grouped in factions and
// owning safehouses. Everything comes from the seed, so a run can be replayed.
namespace wardmere::simulate {

struct Point {
  double X = 0;
  double Y = 0;
};

struct WorldOptions {
  std::int64_t players = 50;
  std::uint64_t seed = 1;
  double deathsPerHour = 6;
  std::int64_t safehouses = 5;
  std::int64_t factions = 3;
  double churnPerMinute = 2;  // players leaving (and as many joining) per minute
  // Where players head for; empty: anywhere in the map's default area.
  std::vector<Point> places{};
};

// The map's default area: a square around its default centre.
inline constexpr Point defaultCentre{12000, 6800};
inline constexpr double defaultHalfWidth = 1500;

class World {
 public:
  World(WorldOptions options, timefmt::Time start);

  // Moves the world on to `now` and returns the snapshot the game side would
  // send at that moment.
  api::State step(timefmt::Time now);

 private:
  struct Walker {
    api::Player player;
    Point target;
    double speed = 0;  // tiles per second
    timefmt::Time deadUntil{};
  };

  Walker join(timefmt::Time now);
  Point somewhere();
  void move(Walker& walker, double seconds, timefmt::Time now);
  void kill(Walker& walker, timefmt::Time now);
  void churn(double seconds, timefmt::Time now);
  // A Poisson draw: how many of `perSecond` events happen in `seconds`.
  std::int64_t happenings(double perSecond, double seconds);
  std::vector<api::Faction> factions() const;

  WorldOptions options_;
  std::mt19937_64 random_;
  timefmt::Time last_;
  std::int64_t nextIdentity_ = 0;
  std::int64_t nextDeath_ = 0;
  std::vector<Walker> online_;
  std::vector<api::Death> deaths_;  // the most recent, resent like the game side does
  std::vector<api::Safehouse> safehouses_;
};

}  // namespace wardmere::simulate
