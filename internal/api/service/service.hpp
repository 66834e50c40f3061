#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "internal/api/markers/store.hpp"
#include "internal/api/models/models.hpp"
#include "internal/api/service/subscriber.hpp"
#include "internal/api/service/world.hpp"
#include "internal/api/snapshot/fuzzy_grid.hpp"
#include "internal/common/ticker.hpp"
#include "internal/api/team/account_throttle.hpp"
#include "internal/api/team/login_throttle.hpp"
#include "internal/api/team/password_checks.hpp"
#include "internal/auth/auth.hpp"
#include "internal/common/error.hpp"
#include "internal/common/json_writer.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/config/config.hpp"
#include "internal/metrics/metrics.hpp"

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

// The live game state of the server, published as a whole: readers take the
// current world (one atomic load) and never wait; writers take turns on the
// writer mutex, store what changes in one transaction, then publish the next
// world and broadcast its events, so states and events follow commit order.
class Service {
 public:
  // Ensures the configured administrator and restores deaths, safehouses and
  // factions; closes play sessions an earlier run left open. The catalog is
  // not read here (account commands never need it): loadCatalog does. What the service
  // and its handlers count goes into `metrics`, which must outlive it.
  static Result<std::unique_ptr<Service>> New(database::Database& db, const config::Config& config,
                                              metrics::Metrics& metrics);

  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // The world as last published; it stays valid, unchanged, while held.
  std::shared_ptr<const World> world() const { return world_.load(std::memory_order_acquire); }

  // Validates a snapshot from the game side and applies it as live data.
  Status AcceptState(State state);
  // Writes one validated snapshot in one transaction, then publishes the next
  // world and its events. On any database failure nothing is published. A
  // live snapshot's time is recorded, whatever the outcome.
  Status apply(State state, bool live);

  // The background loop, until `stop`: first the catalog, then once a second
  // the demo frame (while demo mode is on), players taken offline when live
  // data stopped, every 10th tick a catalog and a base map check, every 60th
  // the history and session purge.
  void Run(std::stop_token stop);
  void Run(std::stop_token stop, Ticks& ticks, const Clock& clock);

  // Loads the catalog file when its modification time differs from the one
  // loaded; while demo mode is on and no file exists, the demo catalog's POIs.
  // Everything is prepared before the writer mutex is taken; failures keep
  // the catalog in force. Reports whether a new catalog was published. Each
  // changed file counts as a load or a load error.
  bool loadCatalog();

  // Takes the base map named by the tile folder's manifest when the manifest
  // changed (by modification time) since the last look, and drops it when the
  // manifest is gone. A manifest that is broken or of the other game build is
  // logged once and leaves the map as it was. Reports whether the map changed;
  // viewers are told. Does nothing when a tile address is configured.
  bool loadBaseMap();

  // Publishes a copy of the world changed by `change`, without events and
  // without the database: for setting up a world outside the game's data.
  void update(const std::function<void(World&)>& change);

  // Offers the event to every subscriber without waiting; a subscriber whose
  // queue is full is closed and dropped.
  void broadcast(const EventPtr& event);
  // Tells every live feed client to fetch the markers again.
  void announceMarkers();
  // The status object of `world`.
  ServerStatus server(const World& world) const;

  // Adds and removes a live feed queue. `start`, when given, receives the
  // world that the queue's first event follows.
  std::shared_ptr<Subscriber> subscribe(Subscriber::Waker waker, std::shared_ptr<const World>* start = nullptr,
                                        Subscriber::WhenFull whenFull = Subscriber::WhenFull::Refuse);
  void unsubscribe(const std::shared_ptr<Subscriber>& subscriber);
  // Whether the queue is among the subscribers, and how many there are.
  bool subscribed(const std::shared_ptr<Subscriber>& subscriber);
  std::size_t subscriberCount();

  // What the metrics page reads from the live world, now.
  metrics::Live figures();

  // Moves on with every publication (a new world, or an event alone such as
  // a marker change), so that answers built from what viewers see know when
  // they are stale. Read it before what it versions.
  std::uint64_t published() const { return published_.load(std::memory_order_acquire); }

  const config::Config Config;
  database::Database* const DB;
  auth::Service Auth;
  metrics::Metrics& Metrics;
  const timefmt::Time demoEpoch;
  // When the service was made: the last snapshot's age counts from here until one comes.
  const timefmt::Time startedAt = timefmt::now();

  // Each has its own lock.
  team::LoginThrottle loginAttempts;
  team::AccountThrottle accountAttempts;
  team::PasswordChecks passwordChecks{team::PasswordChecks::forProcessors(std::thread::hardware_concurrency())};
  markers::MarkerStore Markers;  // has its own locks

 private:
  Service(database::Database& db, const config::Config& config, metrics::Metrics& metrics);
  // Loads the changed catalog file modified at `modified`; see loadCatalog.
  bool loadCatalogFile(timefmt::Time modified);

  // The caller holds `writer_`: `next` becomes the world, then the events go out.
  void publish(std::shared_ptr<const World> next, std::vector<EventPtr> events);
  // The caller holds `subscribersMutex_`; the events go out as one queue entry.
  void broadcastLocked(std::vector<EventPtr> events);
  void takeStalePlayersOffline(timefmt::Time now);
  // Moves each player's approximate place along with it, from where `held`
  // showed it; nothing unless public positions are approximate.
  void placeFuzzy(PlayerMap& players, const PlayerMap& held) const;
  void announceServerState();

  std::mutex writer_;
  std::atomic<std::shared_ptr<const World>> world_;
  std::optional<timefmt::Time> lastSample_;  // guarded by `writer_`
  std::optional<snapshot::FuzzyGrid> fuzzyGrid_;  // set when public positions are approximate
  // The modification time of a catalog file refused (too large, unreadable,
  // not a catalog), so that it is reported once, not at every check; used by
  // the loop's thread only.
  std::optional<timefmt::Time> refusedCatalog_;
  // The modification time of the manifest last refused, so that it is logged
  // once; used by the loop's thread only.
  std::optional<timefmt::Time> refusedBaseMap_;
  // Encodes and compresses a new catalog's answers behind the first requests.
  void prepareAnswers(std::shared_ptr<const Catalog> catalog);

  std::mutex subscribersMutex_;
  std::vector<std::shared_ptr<Subscriber>> subscribers_;
  std::atomic<std::uint64_t> published_{0};
  // Last, so that it is stopped and joined before anything it could read goes.
  std::jthread preparing_;
};

}  // namespace wardmere::api
