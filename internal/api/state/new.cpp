// Making the state service: the world restored from the database.
#include <boost/json.hpp>

#include "internal/api/models/decode.hpp"
#include "internal/api/state/server_secret.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/common/json_read.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api {
namespace {

// Unlike the world records below, a failing query or step is returned and ends the start; only a
// single bad payload is passed over.
Status restoreDeaths(database::Database& db, std::vector<Death>& deaths) {
  auto connection = db.write();
  // Newest first and at most 1000, as `LiveWorld::deaths` is kept.
  auto rows = connection.prepare("SELECT payload FROM player_deaths ORDER BY timestamp DESC LIMIT 1000");
  if (!rows) return std::unexpected(rows.error());
  for (;;) {
    auto row = rows->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
    // A payload that cannot be read is skipped; the others are still worth showing.
    auto value = json::parseOne(rows->text(0));
    Death death;
    if (value && decode(*value, death)) deaths.push_back(std::move(death));
  }
}

// A missing or unreadable record leaves the list empty.
template <typename T>
void restoreWorldRecord(database::Database& db, std::string_view kind, std::vector<T>& list) {
  auto connection = db.write();
  auto row = connection.prepare("SELECT payload FROM world_records WHERE kind=? AND id='state'");
  if (!row) return;
  row->bind(1, kind);
  auto found = row->step();
  if (!found || !*found) return;
  auto value = json::parseOne(row->text(0));
  if (!value) return;
  // Decoded aside, so that a list that fails partway leaves `list` as it was.
  std::vector<T> restored;
  if (decodeList(*value, restored)) list = std::move(restored);
}

// Ends the sessions an earlier run left open, each at its player's last_seen, or at `nowUnix` when
// the player has no row or no last_seen. With last_seen 500 and `nowUnix` 900 the session ends at
// 500. Sessions already ended keep their time.
Status closeStaleSessions(database::Database& db, std::int64_t nowUnix) {
  auto connection = db.write();
  auto update = connection.prepare(
      "UPDATE player_sessions SET ended_at=COALESCE((SELECT last_seen FROM players WHERE "
      "players.id=player_sessions.player_id),?) WHERE ended_at IS NULL");
  if (!update) return std::unexpected(update.error());
  return update->bind(1, nowUnix).run();
}

}  // namespace

StateService::StateService(database::Database& db, const config::Config& config, metrics::Metrics& metrics)
    : demoEpoch(timefmt::now()), config_(config), db_(db), metrics_(metrics), markers_(db, config.Limits) {}

Result<std::unique_ptr<StateService>> StateService::New(database::Database& db, const config::Config& config,
                                              metrics::Metrics& metrics) {
  std::unique_ptr<StateService> service(new StateService(db, config, metrics));
  // Without the grid `placeFuzzy` returns at once and sets no approximate places. With it, a key
  // that cannot be had ends the start.
  if (config.Privacy.PublicPlayers == "fuzzy") {
    auto key = serverSecret(db, "fuzzy grid");
    if (!key) return std::unexpected(key.error());
    service->fuzzyGrid_.emplace(config.Privacy.FuzzyRadius, *key);
  }
  // No players are restored and `lastIngest` stays absent, so outside demo mode the server counts
  // as offline until a snapshot is applied.
  auto restored = std::make_shared<LiveWorld>();
  restored->demo = config.Demo;
  if (auto read = restoreDeaths(db, restored->deaths); !read) return std::unexpected(read.error());
  restoreWorldRecord(db, "safehouses", restored->houses);
  restoreWorldRecord(db, "factions", restored->factions);
  // Stored before `loadBaseMap` runs, since that reads the current world and publishes a changed
  // copy of it.
  service->world_.store(std::move(restored));
  // The restored world has nobody online, so a session still open in the database belongs to no
  // one it shows.
  if (auto closed = closeStaleSessions(db, timefmt::unixSeconds(timefmt::now())); !closed) {
    return std::unexpected(closed.error());
  }
  // The catalog loads in the background loop, behind the first requests; the
  // base map's manifest is small.
  service->loadBaseMap();
  return service;
}

}  // namespace wardmere::api
