#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/api/service/subscriber.hpp"
#include "internal/api/service/ticker.hpp"
#include "internal/api/team/login_throttle.hpp"
#include "internal/auth/auth.hpp"
#include "internal/common/error.hpp"
#include "internal/common/json_writer.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/config/config.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::api {

// The server status object of "server.state" and of the snapshot.
struct ServerStatus {
  std::string name;
  bool online = false;
  std::int64_t playerCount = 0;
  std::int64_t maxPlayers = 0;
  std::int64_t build = 0;
  std::string worldName;
  std::string lastIngest;
  std::string lastIndex;
  bool demo = false;
};

// Keys in ascending byte order, as every object built from a map.
void writeJson(JsonWriter& writer, const ServerStatus& status);

// The live game state of the server: who is online, recent deaths, safehouses,
// factions, the catalog, the demo flag and the live feed subscribers. Every
// member below `mu` is guarded by it (except the sign-in throttle, which has
// its own lock); `mu` may be held while the database is used, never the reverse.
class Service {
 public:
  using PlayerMap = std::map<std::string, Player, std::less<>>;

  // Ensures the configured administrator and restores deaths, safehouses and
  // factions; closes play sessions an earlier run left open.
  static Result<std::unique_ptr<Service>> New(database::Database& db, const config::Config& config);

  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Validates a snapshot from the game side and applies it as live data.
  Status AcceptState(State state);
  // Writes one validated snapshot in one transaction, then swaps it into memory
  // and publishes its events. Takes `mu` for writing for the whole run. On any
  // database failure nothing in memory changes and nothing is published.
  Status apply(State state, bool live);

  // The background loop, until `stop`: once a second the demo frame (while
  // demo mode is on), players taken offline when live data stopped, every
  // 10th tick a catalog check, every 60th the history and session purge.
  void Run(std::stop_token stop);
  void Run(std::stop_token stop, Ticks& ticks, const Clock& clock);

  // Loads the catalog file when its modification time differs from the one
  // loaded; while demo mode is on and no file exists, the demo catalog's POIs.
  // Failures keep the catalog in force. The caller holds `mu` for writing (or
  // no other task exists yet).
  void loadCatalog();

  // Offers the event to every subscriber without waiting; a subscriber whose
  // queue is full is closed and dropped. The caller holds `mu` for writing.
  void broadcast(const EventPtr& event);
  // The same for the events of one change, in order, as one queue entry.
  void broadcast(std::vector<EventPtr> events);
  // The status object; the caller holds `mu` (either side).
  ServerStatus server() const;

  // Swaps in a whole catalog as one change. The caller holds `mu` for writing
  // (or no other task exists yet).
  void replaceCatalog(std::vector<POI> full, std::vector<POI> compact,
                      std::map<std::string, std::vector<std::int64_t>, std::less<>> tables, LootList entries,
                      std::optional<timefmt::Time> loadedAt) {
    pois = std::move(full);
    compactPOIs = std::move(compact);
    lootTables = std::move(tables);
    lootEntries = std::move(entries);
    catalogTime = loadedAt;
    ++catalogGeneration;
  }

  // Adds and removes a live feed queue, each under `mu` for writing.
  std::shared_ptr<Subscriber> subscribe(Subscriber::Waker waker);
  void unsubscribe(const std::shared_ptr<Subscriber>& subscriber);

  const config::Config Config;
  database::Database* const DB;
  auth::Service Auth;

  mutable std::shared_mutex mu;
  PlayerMap players;
  std::vector<Death> deaths;  // most recent first, at most 1000
  std::vector<Safehouse> houses;
  std::vector<Faction> factions;
  std::vector<POI> pois;
  std::vector<POI> compactPOIs;
  std::map<std::string, std::vector<std::int64_t>, std::less<>> lootTables;
  LootList lootEntries;
  std::optional<timefmt::Time> lastIngest;  // absent until a live snapshot was applied
  bool demo;
  const timefmt::Time demoEpoch;
  std::vector<std::shared_ptr<Subscriber>> subs;
  std::optional<timefmt::Time> lastSample;
  std::optional<timefmt::Time> catalogTime;  // modification time of the loaded catalog file
  // Moves on with every broadcast, which every change that viewers can see
  // makes, so that answers built from the state know when they are stale.
  std::uint64_t published = 0;
  // Moves on with every change of the catalog lists, so that what is built
  // from them (their encoded JSON) knows when it is stale.
  std::uint64_t catalogGeneration = 0;

  team::LoginThrottle loginAttempts;  // has its own lock

 private:
  Service(database::Database& db, const config::Config& config);
};

}  // namespace wardmere::api
