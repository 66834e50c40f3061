// What the metrics page reads from the live world.
#include "internal/api/state/state_service.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api {

metrics::Live StateService::figures() {
  const auto held = world();
  metrics::Live live;
  live.lastSnapshotAge = timefmt::now() - held->lastIngest.value_or(startedAt);
  live.playersOnline = held->players.size();
  live.feedViewers = subscriberCount();
  live.catalogPOIs = held->catalog->pois.size();
  live.databaseErrors = db_.errorCount();
  return live;
}

}  // namespace wardmere::api
