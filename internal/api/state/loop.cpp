// The state service's background loop and its steps.
#include <chrono>

#include "internal/api/state/demo_players.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/database/run_statement.hpp"
#include "internal/common/log.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api {

using database::runStatement;
namespace {

constexpr auto stalenessLimit = std::chrono::seconds(15);
constexpr std::int64_t catalogEvery = 10;
constexpr std::int64_t purgeEvery = 60;

constexpr std::string_view closeSession =
    "UPDATE player_sessions SET ended_at=? WHERE player_id=? AND ended_at IS NULL";

// Outside the writer mutex: the database orders these deletions with everything else.
void purgeExpired(database::Database& db, std::int64_t retentionHours, timefmt::Time now) {
  auto connection = db.write();
  const auto window = std::chrono::hours(retentionHours);
  const Status history = runStatement(connection, "DELETE FROM player_positions WHERE timestamp<?",
                                      timefmt::unixSeconds(now - window));
  if (!history) log::error("history retention", {{"error", history.error().text()}});
  // Expired sign-in sessions are refused anyway; a failed purge waits for the next minute.
  (void)runStatement(connection, "DELETE FROM sessions WHERE expires_at<?", timefmt::unixSeconds(now));
}

}  // namespace

// Live data stopped: everyone online is taken offline once, their sessions
// ending when the last snapshot came in, in one transaction. What else is
// held stays.
void StateService::takeStalePlayersOffline(timefmt::Time now) {
  std::lock_guard lock(writer_);
  const auto held = world();
  if (held->demo || !held->lastIngest || now - *held->lastIngest <= stalenessLimit || held->players.empty()) return;
  const std::int64_t lastSeen = timefmt::unixSeconds(*held->lastIngest);
  // Sessions this fails to close are closed by the next start.
  if (auto transaction = db_.begin()) {
    bool closed = true;
    for (const auto& [id, player] : held->players) {
      if (!runStatement(*transaction, closeSession, lastSeen, id)) {
        closed = false;
        break;
      }
    }
    if (closed) (void)transaction->commit();
  }
  auto next = std::make_shared<LiveWorld>(*held);
  next->players.clear();
  std::vector<EventPtr> events;
  for (const auto& [id, player] : held->players) events.push_back(makeEvent("player.left", PlayerRef{id}));
  events.push_back(makeEvent("server.state", RawJSON{encode(server(*next))}));
  publish(std::move(next), std::move(events));
}

void StateService::announceServerState() {
  std::lock_guard lock(writer_);
  auto held = world();
  publish(held, {makeEvent("server.state", RawJSON{encode(server(*held))})});
}

void StateService::Run(std::stop_token stop) {
  Ticker ticker(std::chrono::seconds(1));
  Run(stop, ticker, Clock{});
}

void StateService::Run(std::stop_token stop, Ticks& ticks, const Clock& clock) {
  // The catalog is loaded here, not at start, so that serving begins without
  // waiting for it, as it does for any later catalog.
  loadCatalog();
  std::int64_t tick = 0;
  while (ticks.wait(stop)) {
    ++tick;
    if (world()->demo) {
      State frame;
      frame.Players = demoPlayers(tick, clock.wall());
      (void)apply(std::move(frame), false);  // a failed frame is simply followed by the next
    }
    takeStalePlayersOffline(clock.wall());
    // Markers another process removed (an account deleted) leave the lists
    // and the caps within a tick; a failed read is tried at the next.
    if (auto changed = markers_.refresh(); changed && *changed) announceMarkers();
    if (tick % catalogEvery == 0) {
      (void)loadCatalog();
      (void)loadBaseMap();
      announceServerState();
    }
    if (tick % purgeEvery == 0) purgeExpired(db_, config_.Database.RetentionHours, clock.wall());
  }
}

}  // namespace wardmere::api
