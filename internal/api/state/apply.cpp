// Applying a snapshot: one transaction, then the next world and its events.
#include "internal/api/state/state_service.hpp"
#include "internal/database/run_statement.hpp"
#include "internal/common/log.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api {

using database::runStatement;
namespace {

constexpr std::size_t heldDeaths = 1000;

constexpr std::string_view upsertPlayer =
    "INSERT INTO players(id,username,payload,last_seen) VALUES(?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
    "username=excluded.username,payload=excluded.payload,last_seen=excluded.last_seen";
constexpr std::string_view openSession = "INSERT OR IGNORE INTO player_sessions(player_id,started_at) VALUES(?,?)";
constexpr std::string_view insertPosition =
    "INSERT INTO player_positions(player_id,x,y,z,timestamp) VALUES(?,?,?,?,?)";
constexpr std::string_view closeSession =
    "UPDATE player_sessions SET ended_at=? WHERE player_id=? AND ended_at IS NULL";
constexpr std::string_view insertDeath = "INSERT OR IGNORE INTO player_deaths(id,payload,timestamp) VALUES(?,?,?)";
constexpr std::string_view storeWorldRecord = "INSERT OR REPLACE INTO world_records(kind,id,payload) VALUES(?,'state',?)";

// The snapshot's transaction, begun with its first write: a snapshot that
// stores nothing (a demo frame, say) takes no write lock at all.
class LazyTransaction {
 public:
  explicit LazyTransaction(database::Database& db) : db_(db) {}

  template <typename... Args>
  Status run(std::string_view sql, const Args&... args) {
    if (!open_) {
      auto begun = db_.begin();
      if (!begun) return std::unexpected(begun.error());
      open_.emplace(std::move(*begun));
    }
    return runStatement(*open_, sql, args...);
  }
  std::int64_t changes() const { return open_ ? open_->changes() : 0; }
  Status commit() { return open_ ? open_->commit() : Status{}; }

 private:
  database::Database& db_;
  std::optional<database::Transaction> open_;
};

// The event for a player that stays online, if anything viewers see changed.
const char* playerChange(const Player& held, const Player& next) {
  if (held.X != next.X || held.Y != next.Y || held.Z != next.Z) return "player.position";
  if (held.Alive != next.Alive || held.Health != next.Health || held.Vehicle != next.Vehicle ||
      held.Faction != next.Faction) {
    return "player.state";
  }
  return nullptr;
}

// A present list that differs from the held one replaces it.
template <typename T>
bool changed(const std::optional<std::vector<T>>& incoming, const std::vector<T>& held) {
  return incoming && *incoming != held;
}

// The one moment a snapshot is stamped with.
struct Moment {
  explicit Moment(timefmt::Time time)
      : time(time), text(timefmt::formatSeconds(time)), unix(timefmt::unixSeconds(time)) {}
  timefmt::Time time;
  std::string text;
  std::int64_t unix;
};

// Records a live snapshot's apply time on every way out: the wait for the
// writer, the transaction and the publication.
class ApplyTimer {
 public:
  ApplyTimer(metrics::Metrics& metrics, bool live) : metrics_(metrics), live_(live) {}
  ~ApplyTimer() {
    if (live_) metrics_.snapshotApplied(std::chrono::steady_clock::now() - started_);
  }

 private:
  metrics::Metrics& metrics_;
  const bool live_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

struct Mode {
  bool live;
  bool sample;
  bool wasDemo;
};

// What a snapshot changes, stored in the database but not yet in memory.
struct Changes {
  PlayerMap next;
  std::vector<std::string> left;
  std::vector<Death> newDeaths;
  bool housesChanged = false;
  bool factionsChanged = false;
};

// Works out what the snapshot changes against the held state (only read here)
// and writes it in one transaction, which is rolled back on any failure.
Result<Changes> store(State& state, database::Database& db, const LiveWorld& held, Mode mode, const Moment& now) {
  LazyTransaction transaction(db);
  Changes changes;

  if (state.Players) {
    for (auto& player : *state.Players) {
      player.UpdatedAt = now.text;
      const auto found = held.players.find(player.ID);
      const bool newcomer = found == held.players.end();
      if (player.SessionStart.empty()) player.SessionStart = newcomer ? now.text : found->second.SessionStart;
      if (mode.live && (mode.sample || newcomer || mode.wasDemo)) {
        auto stored = transaction.run(upsertPlayer, player.ID, player.Username, encode(player), now.unix);
        if (stored) stored = transaction.run(openSession, player.ID, now.unix);
        if (!stored) return std::unexpected(stored.error());
      }
      if (mode.sample) {
        auto stored = transaction.run(insertPosition, player.ID, player.X, player.Y, player.Z, now.unix);
        if (!stored) return std::unexpected(stored.error());
      }
      auto id = player.ID;
      changes.next.insert_or_assign(std::move(id), std::move(player));
    }
  }

  for (const auto& [id, player] : held.players) {
    if (changes.next.contains(id)) continue;
    if (mode.live) {
      if (auto closed = transaction.run(closeSession, now.unix, id); !closed) return std::unexpected(closed.error());
    }
    changes.left.push_back(id);
  }

  if (state.Deaths) {
    for (auto& death : *state.Deaths) {
      const auto time = timefmt::parse(death.Timestamp);
      if (!time) return std::unexpected(time.error());
      auto stored = transaction.run(insertDeath, death.ID, encode(death), timefmt::unixSeconds(*time));
      if (!stored) return std::unexpected(stored.error());
      // Resent deaths are ignored by the primary key; only new ones count.
      if (transaction.changes() > 0) changes.newDeaths.push_back(std::move(death));
    }
  }

  changes.housesChanged = changed(state.Safehouses, held.houses);
  changes.factionsChanged = changed(state.Factions, held.factions);
  if (changes.housesChanged) {
    auto stored = transaction.run(storeWorldRecord, "safehouses", encode(*state.Safehouses));
    if (!stored) return std::unexpected(stored.error());
  }
  if (changes.factionsChanged) {
    auto stored = transaction.run(storeWorldRecord, "factions", encode(*state.Factions));
    if (!stored) return std::unexpected(stored.error());
  }

  if (auto committed = transaction.commit(); !committed) return std::unexpected(committed.error());
  return changes;
}

}  // namespace

void StateService::announceMarkers() { broadcast(worldUpdated("markers")); }

Status StateService::AcceptState(State state) {
  if (auto valid = Validate(state); !valid) return valid;
  return apply(std::move(state), true);
}

Status StateService::apply(State state, bool live) {
  const ApplyTimer timer(metrics_, live);
  std::lock_guard lock(writer_);
  const auto held = world();
  if (!live && !held->demo) return {};  // a demo frame that lost the race against live data
  const bool wasDemo = held->demo;
  const Moment now(timefmt::now());
  const bool sample =
      live && (!lastSample_ || now.time - *lastSample_ >= std::chrono::seconds(config_.Database.SampleSeconds));

  auto changes = store(state, db_, *held, {live, sample, wasDemo}, now);
  if (!changes) return std::unexpected(changes.error());

  // Committed: from here on nothing can fail, so the world and events follow the database.
  // The events leave together, as one entry of each viewer's queue.
  auto next = std::make_shared<LiveWorld>();
  next->catalog = held->catalog;
  next->lastIngest = held->lastIngest;
  next->demo = held->demo;
  std::vector<EventPtr> events;
  if (live) {
    if (!held->lastIngest) log::info("game telemetry connected");
    next->demo = false;
    if (wasDemo && !held->catalog->loadedAt) next->catalog = std::make_shared<const ServedCatalog>();  // it held the demo catalog
    next->lastIngest = now.time;
    if (wasDemo) events.push_back(worldUpdated("demoReplaced"));
  }
  if (sample) lastSample_ = now.time;

  placeFuzzy(changes->next, held->players);
  for (auto& id : changes->left) events.push_back(makeEvent("player.left", PlayerRef{std::move(id)}));
  for (const auto& [id, player] : changes->next) {
    const auto found = held->players.find(id);
    const char* type = found == held->players.end() ? "player.joined" : playerChange(found->second, player);
    if (type != nullptr) events.push_back(makeEvent(type, player));
  }
  next->players = std::move(changes->next);

  auto& newDeaths = changes->newDeaths;
  const bool deathsAnnounced = !newDeaths.empty();
  if (deathsAnnounced) {
    if (newDeaths.size() > heldDeaths) newDeaths.resize(heldDeaths);
    for (const auto& death : held->deaths) {
      if (newDeaths.size() == heldDeaths) break;
      newDeaths.push_back(death);
    }
    next->deaths = std::move(newDeaths);
  } else {
    next->deaths = held->deaths;
  }

  next->houses = changes->housesChanged ? std::move(*state.Safehouses) : held->houses;
  if (changes->housesChanged) events.push_back(worldUpdated("safehouses"));
  next->factions = changes->factionsChanged ? std::move(*state.Factions) : held->factions;
  if (changes->factionsChanged) events.push_back(worldUpdated("factions"));
  if (deathsAnnounced) events.push_back(worldUpdated("deaths"));
  events.push_back(makeEvent("server.state", RawJSON{encode(server(*next))}));
  publish(std::move(next), std::move(events));
  return {};
}

}  // namespace wardmere::api
