// Who sees which deaths, safehouses and factions.
#include "internal/api/privacy/world_records.hpp"

#include <algorithm>
#include <iterator>

namespace wardmere::api::privacy {
namespace {

// Owner and members are matched by username, exactly and with regard to case.
bool showSafehouse(const Safehouse& house, const auth::User& viewer) {
  if (house.Owner == viewer.Username) return true;
  // The member list may be absent, so it is tested before it is searched.
  if (house.Members && std::find(house.Members->begin(), house.Members->end(), viewer.Username) != house.Members->end()) {
    return true;
  }
  // Without the test for an empty faction, a viewer who has none would match every safehouse that
  // has none.
  return !viewer.Faction.empty() && viewer.Faction == house.Faction;
}

}  // namespace

SeenRecords seenRecords(const std::vector<Death>& deaths, const std::vector<Safehouse>& houses,
                        const std::vector<Faction>& factions, const Viewer& viewer) {
  SeenRecords out;
  // Anonymous viewers get three empty lists, and the filters below can then dereference the viewer
  // freely.
  if (!viewer) return out;
  const bool all = isAdministrator(viewer);
  // Copies in stored order. Validate refuses deaths without a player id, so an account with an
  // empty PlayerID matches none that passed it.
  std::copy_if(deaths.begin(), deaths.end(), std::back_inserter(out.deaths),
               [&](const Death& death) { return all || death.PlayerID == viewer->PlayerID; });
  std::copy_if(houses.begin(), houses.end(), std::back_inserter(out.safehouses),
               [&](const Safehouse& house) { return all || showSafehouse(house, *viewer); });
  // By name, not id; a viewer without a faction is shown the factions without a name.
  std::copy_if(factions.begin(), factions.end(), std::back_inserter(out.factions),
               [&](const Faction& faction) { return all || faction.Name == viewer->Faction; });
  return out;
}

}  // namespace wardmere::api::privacy
