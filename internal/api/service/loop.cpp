#include <chrono>

#include "internal/api/service/demo_players.hpp"
#include "internal/api/service/service.hpp"
#include "internal/api/service/statements.hpp"
#include "internal/common/log.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api {
namespace {

constexpr auto stalenessLimit = std::chrono::seconds(15);
constexpr std::int64_t catalogEvery = 10;
constexpr std::int64_t purgeEvery = 60;

EventPtr serverState(const Service& service) { return makeEvent("server.state", RawJSON{encode(service.server())}); }

// Live data stopped: everyone online is taken offline once, their sessions
// ending when the last snapshot came in. What else is held stays.
void takeStalePlayersOffline(Service& service, timefmt::Time now) {
  std::unique_lock lock(service.mu);
  if (service.demo || !service.lastIngest || now - *service.lastIngest <= stalenessLimit ||
      service.players.empty()) {
    return;
  }
  const std::int64_t lastSeen = timefmt::unixSeconds(*service.lastIngest);
  {
    auto connection = service.DB->connect();
    for (const auto& [id, player] : service.players) {
      // A session this fails to close is closed by the next start.
      (void)runStatement(connection, "UPDATE player_sessions SET ended_at=? WHERE player_id=? AND ended_at IS NULL",
                         lastSeen, id);
    }
  }
  std::vector<EventPtr> events;
  for (const auto& [id, player] : service.players) events.push_back(makeEvent("player.left", PlayerRef{id}));
  service.players.clear();
  events.push_back(serverState(service));
  service.broadcast(std::move(events));
}

void checkCatalog(Service& service) {
  std::unique_lock lock(service.mu);
  service.loadCatalog();
  service.broadcast(serverState(service));
}

// Outside `mu`: the database orders these deletions with everything else.
void purgeExpired(Service& service, timefmt::Time now) {
  auto connection = service.DB->connect();
  const auto window = std::chrono::hours(service.Config.Database.RetentionHours);
  const Status history = runStatement(connection, "DELETE FROM player_positions WHERE timestamp<?",
                                      timefmt::unixSeconds(now - window));
  if (!history) log::error("history retention", {{"error", history.error().text()}});
  // Expired sign-in sessions are refused anyway; a failed purge waits for the next minute.
  (void)runStatement(connection, "DELETE FROM sessions WHERE expires_at<?", timefmt::unixSeconds(now));
}

}  // namespace

void Service::Run(std::stop_token stop) {
  Ticker ticker(std::chrono::seconds(1));
  Run(stop, ticker, Clock{});
}

void Service::Run(std::stop_token stop, Ticks& ticks, const Clock& clock) {
  std::int64_t tick = 0;
  while (ticks.wait(stop)) {
    bool demoOn = false;
    {
      std::shared_lock lock(mu);
      demoOn = demo;
    }
    ++tick;
    if (demoOn) {
      State frame;
      frame.Players = demoPlayers(tick, clock.wall());
      (void)apply(std::move(frame), false);  // a failed frame is simply followed by the next
    }
    takeStalePlayersOffline(*this, clock.wall());
    if (tick % catalogEvery == 0) checkCatalog(*this);
    if (tick % purgeEvery == 0) purgeExpired(*this, clock.wall());
  }
}

}  // namespace wardmere::api
