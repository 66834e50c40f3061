// The simulated players and how they move between places.
#include "cmd/simulate/world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace wardmere::simulate {
namespace {

constexpr std::array<std::string_view, 16> names = {"Rowan", "Ellis", "Marlow", "Quinn",  "Harper", "Sage",
                                                    "Tamsin", "Corin", "Lark",  "Bryn",   "Ashby",  "Wren",
                                                    "Hollis", "Piers", "Dace",  "Keeley"};
constexpr std::array<std::string_view, 6> factionNames = {"Riverside Watch", "Muldraugh Militia", "Rosewood Kin",
                                                          "West Point Traders", "March Ridge Guard", "Valley Station"};
constexpr std::array<std::string_view, 4> causes = {"Bitten by a zombie", "Zombie horde", "Fall", "Shot"};
// As many deaths as the game side keeps resending.
constexpr std::size_t recentDeaths = 50;
// A player comes back at the first step at or after this time, so the pause lasts longer than 20
// seconds when steps are far apart.
constexpr auto deadFor = std::chrono::seconds(20);
constexpr double walkingSpeed = 3;   // tiles per second, give or take a third
constexpr double drivingSpeed = 18;

// The game reports positions to the millimetre; a short decimal also reads
// back as exactly the number that was written.
double millimetres(double value) { return std::round(value * 1000) / 1000; }

double secondsBetween(timefmt::Time from, timefmt::Time to) {
  return std::chrono::duration<double>(to - from).count();
}

// Indexes past the list get a number counted from 1: index 6 becomes "Faction 7". The same index
// must give the same name each time, as players are matched to factions by it.
std::string factionName(std::size_t index) {
  if (index < factionNames.size()) return std::string(factionNames[index]);
  return "Faction " + std::to_string(index + 1);
}

}  // namespace

// Players join before the safehouses are made because owners and members are drawn from them. The
// generator is seeded from options_, which therefore has to stay declared before random_.
World::World(WorldOptions options, timefmt::Time start)
    : options_(std::move(options)), random_(options_.seed), last_(start) {
  for (std::int64_t index = 0; index < options_.players; ++index) online_.push_back(join(start));
  for (std::int64_t index = 0; index < options_.safehouses; ++index) {
    const Point at = somewhere();
    std::uniform_real_distribution<double> extent(8, 40);
    api::Safehouse house{.ID = "safehouse-" + std::to_string(index + 1),
                         .X = std::round(at.X),
                         .Y = std::round(at.Y),
                         .Width = std::round(extent(random_)),
                         .Height = std::round(extent(random_)),
                         .Members = std::vector<std::string>{}};
    if (!online_.empty()) {
      const auto& owner = online_[random_() % online_.size()].player;
      house.Owner = owner.Username;
      house.Faction = owner.Faction;
      house.Name = owner.Username + "'s place";
      for (int member = 0; member < 2; ++member) {
        house.Members->push_back(online_[random_() % online_.size()].player.Username);
      }
    } else {
      house.Name = "Abandoned house " + std::to_string(index + 1);
    }
    safehouses_.push_back(std::move(house));
  }
}

Point World::somewhere() {
  if (!options_.places.empty()) {
    const Point place = options_.places[random_() % options_.places.size()];
    std::uniform_real_distribution<double> near(-6, 6);
    return {millimetres(place.X + near(random_)), millimetres(place.Y + near(random_))};
  }
  std::uniform_real_distribution<double> offset(-defaultHalfWidth, defaultHalfWidth);
  return {millimetres(defaultCentre.X + offset(random_)), millimetres(defaultCentre.Y + offset(random_))};
}

World::Walker World::join(timefmt::Time now) {
  const std::int64_t identity = ++nextIdentity_;
  Walker walker;
  api::Player& player = walker.player;
  // Worlds of different seeds never share a player or a death.
  player.ID = "sim-" + std::to_string(options_.seed) + "-" + std::to_string(identity);
  // The number keeps names unique after the list wraps around: identities 1 and 17 become Ellis1
  // and Ellis17.
  player.Username = std::string(names[identity % names.size()]) + std::to_string(identity);
  player.SteamID = std::to_string(76561190000000000LL + identity);
  const Point at = somewhere();
  player.X = at.X;
  player.Y = at.Y;
  player.Alive = true;
  player.Health = 100;
  std::bernoulli_distribution driving(0.2);
  player.Vehicle = driving(random_);
  if (player.Vehicle) player.VehicleType = "Base.CarNormal";
  std::bernoulli_distribution inFaction(0.6);
  if (options_.factions > 0 && inFaction(random_)) {
    player.Faction = factionName(random_() % static_cast<std::uint64_t>(options_.factions));
  }
  player.SessionStart = timefmt::formatNano(now);
  player.UpdatedAt = player.SessionStart;
  walker.target = somewhere();
  std::uniform_real_distribution<double> pace(0.67, 1.33);
  // A walker gets about 2 to 4 tiles per second and a driver about 12 to 24.
  walker.speed = (player.Vehicle ? drivingSpeed : walkingSpeed) * pace(random_);
  return walker;
}

std::int64_t World::happenings(double perSecond, double seconds) {
  // The Poisson distribution needs a mean above zero, and a step in which no time passed has no
  // events.
  if (perSecond <= 0 || seconds <= 0) return 0;
  std::poisson_distribution<std::int64_t> draw(perSecond * seconds);
  return draw(random_);
}

void World::move(Walker& walker, double seconds, timefmt::Time now) {
  api::Player& player = walker.player;
  player.UpdatedAt = timefmt::formatNano(now);
  // A dead player stays where it fell until deadUntil. After that it keeps its ID, name, vehicle
  // and target, and goes on to move in the same step.
  if (!player.Alive) {
    if (now < walker.deadUntil) return;
    // Back as a fresh character somewhere else.
    const Point at = somewhere();
    player.X = at.X;
    player.Y = at.Y;
    player.Alive = true;
    player.Health = 100;
    player.SessionStart = timefmt::formatNano(now);
  }
  const double dx = walker.target.X - player.X;
  const double dy = walker.target.Y - player.Y;
  const double distance = std::hypot(dx, dy);
  const double stride = walker.speed * seconds;
  // Covers a distance of zero too, so the division below never divides by zero. A walker that
  // arrives loses the rest of its stride and sets off for the new target in the next step.
  if (distance <= stride) {
    player.X = walker.target.X;
    player.Y = walker.target.Y;
    walker.target = somewhere();
    // Indoors, some go upstairs.
    std::uniform_int_distribution<int> floor(0, 3);
    // Draws of 0 and 1 both give floor 0, 2 gives 1 and 3 gives 2, so about half of the arrivals
    // on foot stay on the ground.
    player.Z = player.Vehicle ? 0 : std::max(0, floor(random_) - 1);
  } else {
    player.X = millimetres(player.X + dx / distance * stride);
    player.Y = millimetres(player.Y + dy / distance * stride);
  }
  std::normal_distribution<double> wear(0, 1.5);
  // The lower bound of 5 keeps wear from killing anyone: only kill takes health to 0. Health must
  // hold a value here, which joining and coming back both see to.
  player.Health = millimetres(std::clamp(*player.Health + wear(random_), 5.0, 100.0));
}

void World::kill(Walker& walker, timefmt::Time now) {
  api::Player& player = walker.player;
  player.Alive = false;
  player.Health = 0;
  player.UpdatedAt = timefmt::formatNano(now);
  walker.deadUntil = now + deadFor;
  api::Death death{.ID = "sim-" + std::to_string(options_.seed) + "-death-" + std::to_string(++nextDeath_),
                   .PlayerID = player.ID,
                   .Username = player.Username,
                   .X = player.X,
                   .Y = player.Y,
                   .Z = player.Z,
                   .Timestamp = timefmt::formatSeconds(now),
                   .Cause = std::string(causes[random_() % causes.size()]),
                   .Kind = "PvE"};
  // A shot with nobody else online stays PvE and has no killer.
  if (death.Cause == "Shot" && online_.size() > 1) {
    death.Kind = "PvP";
    death.Killer = online_[random_() % online_.size()].player.Username;
  }
  // Newest first, so that the resize drops the oldest: the 51st death pushes out the first.
  deaths_.insert(deaths_.begin(), std::move(death));
  if (deaths_.size() > recentDeaths) deaths_.resize(recentDeaths);
}

void World::churn(double seconds, timefmt::Time now) {
  // The rate per minute is turned into one per second: 2 per minute over a step of 30 seconds
  // gives a mean of 1.
  const std::int64_t leaving = happenings(options_.churnPerMinute / 60, seconds);
  for (std::int64_t index = 0; index < leaving && !online_.empty(); ++index) {
    online_.erase(online_.begin() + static_cast<std::ptrdiff_t>(random_() % online_.size()));
  }
  while (static_cast<std::int64_t>(online_.size()) < options_.players) online_.push_back(join(now));
}

std::vector<api::Faction> World::factions() const {
  std::vector<api::Faction> out;
  // A faction with no players online is still listed, with an empty member list.
  for (std::int64_t index = 0; index < options_.factions; ++index) {
    api::Faction faction{.ID = "faction-" + std::to_string(index + 1),
                         .Name = factionName(static_cast<std::size_t>(index)),
                         .Members = std::vector<std::string>{}};
    for (const auto& walker : online_) {
      if (walker.player.Faction == faction.Name) faction.Members->push_back(walker.player.Username);
    }
    out.push_back(std::move(faction));
  }
  return out;
}

api::State World::step(timefmt::Time now) {
  // A clock that goes back counts as no time passed, and last_ stays at the latest time so that no
  // stretch is simulated twice.
  const double seconds = std::max(0.0, secondsBetween(last_, now));
  last_ = std::max(last_, now);
  churn(seconds, now);
  for (auto& walker : online_) move(walker, seconds, now);
  const std::int64_t dying = happenings(options_.deathsPerHour / 3600, seconds);
  for (std::int64_t index = 0; index < dying && !online_.empty(); ++index) {
    Walker& walker = online_[random_() % online_.size()];
    // A draw that hits a dead player is dropped, so a player dies at most once per step.
    if (walker.player.Alive) kill(walker, now);
  }

  api::State state;
  state.Players.emplace();
  state.Players->reserve(online_.size());
  for (const auto& walker : online_) state.Players->push_back(walker.player);
  state.Deaths = deaths_;
  state.Safehouses = safehouses_;
  state.Factions = factions();
  return state;
}

}  // namespace wardmere::simulate
