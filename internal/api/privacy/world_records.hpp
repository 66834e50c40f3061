// Who sees which deaths, safehouses and factions.
#pragma once

#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/api/models/viewer.hpp"

namespace wardmere::api::privacy {

// A viewer's share of the world's records.
struct SeenRecords {
  std::vector<Death> deaths;
  std::vector<Safehouse> safehouses;
  std::vector<Faction> factions;
};

// None for anonymous viewers, all for administrators, otherwise the viewer's
// own deaths, the safehouses it owns, belongs to or shares a faction with,
// and its faction by name.
SeenRecords seenRecords(const std::vector<Death>& deaths, const std::vector<Safehouse>& houses,
                        const std::vector<Faction>& factions, const Viewer& viewer);

}  // namespace wardmere::api::privacy
