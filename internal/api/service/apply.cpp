/*
 * Takes a snapshot of the game, live or demo, into the database, the held state and the viewers'
 * events, in that order. AcceptState validates live data and passes it to apply, while the service
 * loop hands its demo frames to apply directly. apply holds `mu` throughout, compares the snapshot
 * with what is held and writes what has to be kept in one transaction. Only after the commit does
 * it replace the held state and broadcast the changes, so an error return leaves memory as it was.
 */
#include "internal/api/service/service.hpp"
#include "internal/common/log.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api {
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

// The statement lives only for this call. Temporaries such as an encoded payload last until the
// caller's full expression ends, so they outlive the run.
template <typename... Args>
Status run(database::Transaction& transaction, std::string_view sql, const Args&... args) {
  auto statement = transaction.prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  return statement->bindAll(args...).run();
}

// The event for a player that stays online, if anything viewers see changed.
const char* playerChange(const Player& held, const Player& next) {
  // Position wins when both kinds of change occur. Nothing is lost, as the event carries the whole
  // player, health included.
  if (held.X != next.X || held.Y != next.Y || held.Z != next.Z) return "player.position";
  if (held.Alive != next.Alive || held.Health != next.Health || held.Vehicle != next.Vehicle ||
      held.Faction != next.Faction) {
    return "player.state";
  }
  return nullptr;
}

// Names the part that changed without its data: "deaths" gives {"deaths":true}.
EventPtr flagEvent(std::string_view flag) {
  std::string data;
  JsonWriter(data).beginObject().key(flag).boolean(true).endObject();
  return makeEvent("world.updated", RawJSON{std::move(data)});
}

// A present list that differs from the held one replaces it.
template <typename T>
bool changed(const std::optional<std::vector<T>>& incoming, const std::vector<T>& held) {
  // An absent list means no news and keeps the held one; a present but empty list clears it.
  return incoming && *incoming != held;
}

}  // namespace

Status Service::AcceptState(State state) {
  if (auto valid = Validate(state); !valid) return valid;
  return apply(std::move(state), true);
}

Status Service::apply(State state, bool live) {
  std::unique_lock lock(mu);
  if (!live && !demo) return {};  // a demo frame that lost the race against live data
  // Remembered because `demo` is cleared after the commit, while later steps still need to know
  // what was held before.
  const bool wasDemo = demo;
  const auto now = timefmt::now();
  const auto nowText = timefmt::formatSeconds(now);
  const auto nowUnix = timefmt::unixSeconds(now);

  auto transaction = DB->begin();
  if (!transaction) return std::unexpected(transaction.error());
  // True for the first live snapshot and then once SampleSeconds have passed: with 10, a snapshot
  // 9 seconds after the last sample is not one. `lastSample` moves only after the commit, so a
  // failed sample is tried again with the next snapshot.
  const bool sample =
      live && (!lastSample || now - *lastSample >= std::chrono::seconds(Config.Database.SampleSeconds));

  PlayerMap next;
  if (state.Players) {
    for (auto& player : *state.Players) {
      player.UpdatedAt = nowText;
      const auto held = players.find(player.ID);
      const bool newcomer = held == players.end();
      // A start time sent with the player is kept; otherwise the held one carries over, and a
      // newcomer's session starts now.
      if (player.SessionStart.empty()) player.SessionStart = newcomer ? nowText : held->second.SessionStart;
      // Between samples only newcomers are written. Leaving the demo counts as well, because a
      // live player whose id a demo player held would not look new, though demo players are never
      // stored.
      if (live && (sample || newcomer || wasDemo)) {
        auto stored = run(*transaction, upsertPlayer, player.ID, player.Username, encode(player), nowUnix);
        if (stored) stored = run(*transaction, openSession, player.ID, nowUnix);
        if (!stored) return stored;
      }
      if (sample) {
        auto stored = run(*transaction, insertPosition, player.ID, player.X, player.Y, player.Z, nowUnix);
        if (!stored) return stored;
      }
      // The id is copied first, since moving the player takes its ID along. If an id occurs twice,
      // the last entry wins.
      auto id = player.ID;
      next.insert_or_assign(std::move(id), std::move(player));
    }
  }

  // These views point at the keys of `players`, so they must be used up before that map is
  // replaced. Without a player list `next` is empty and everyone held has left.
  std::vector<std::string_view> left;
  for (const auto& [id, player] : players) {
    if (!next.contains(id)) left.push_back(id);
  }
  if (live) {
    for (const auto id : left) {
      if (auto closed = run(*transaction, closeSession, nowUnix, id); !closed) return closed;
    }
  }

  std::vector<Death> newDeaths;
  if (state.Deaths) {
    for (auto& death : *state.Deaths) {
      const auto time = timefmt::parse(death.Timestamp);
      if (!time) return std::unexpected(time.error());
      if (auto stored = run(*transaction, insertDeath, death.ID, encode(death), timefmt::unixSeconds(*time)); !stored) {
        return stored;
      }
      // An ignored insert changes no row, so a death already in the table, even from an earlier
      // run, is not announced again.
      if (transaction->changes() > 0) newDeaths.push_back(std::move(death));
    }
  }

  const bool housesChanged = changed(state.Safehouses, houses);
  const bool factionsChanged = changed(state.Factions, factions);
  if (housesChanged) {
    if (auto stored = run(*transaction, storeWorldRecord, "safehouses", encode(*state.Safehouses)); !stored) {
      return stored;
    }
  }
  if (factionsChanged) {
    if (auto stored = run(*transaction, storeWorldRecord, "factions", encode(*state.Factions)); !stored) {
      return stored;
    }
  }

  // If the commit fails, no member has been touched and no event sent.
  if (auto committed = transaction->commit(); !committed) return committed;

  // Committed: from here on nothing can fail, so memory and events follow the database.
  if (live) {
    if (!lastIngest) log::info("game telemetry connected");
    demo = false;
    if (wasDemo && !catalogTime) pois.clear();  // it held the demo catalog
    lastIngest = now;
    if (wasDemo) broadcast(flagEvent("demoReplaced"));
  }
  if (sample) lastSample = now;

  for (const auto id : left) broadcast(makeEvent("player.left", PlayerRef{std::string(id)}));
  // Compares against the old `players`, so it has to run before the map is replaced below.
  for (const auto& [id, player] : next) {
    const auto held = players.find(id);
    const char* type = held == players.end() ? "player.joined" : playerChange(held->second, player);
    if (type != nullptr) broadcast(makeEvent(type, player));
  }
  players = std::move(next);

  const bool deathsAnnounced = !newDeaths.empty();
  if (deathsAnnounced) {
    // New deaths go in front of the held ones, up to the limit: 3 new and 1000 held keep the first
    // 997 held and drop the last 3.
    if (newDeaths.size() > heldDeaths) newDeaths.resize(heldDeaths);
    for (auto& death : deaths) {
      if (newDeaths.size() == heldDeaths) break;
      newDeaths.push_back(std::move(death));
    }
    deaths = std::move(newDeaths);
  }

  if (housesChanged) {
    houses = std::move(*state.Safehouses);
    broadcast(flagEvent("safehouses"));
  }
  if (factionsChanged) {
    factions = std::move(*state.Factions);
    broadcast(flagEvent("factions"));
  }
  if (deathsAnnounced) broadcast(flagEvent("deaths"));
  // Sent last, so that the server state is encoded after all held data has been replaced. `mu` is
  // still locked while `server()` runs.
  broadcast(makeEvent("server.state", RawJSON{encode(server())}));
  return {};
}

}  // namespace wardmere::api
