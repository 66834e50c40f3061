// One published state of the live world: the game's records, the catalog and the base map in force.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/api/served_catalog/served_catalog.hpp"
#include "internal/api/state/base_map.hpp"
#include "internal/common/timefmt.hpp"

namespace wardmere::api {

using PlayerMap = std::map<std::string, Player, std::less<>>;

// One published state of the live world. Readers hold it by pointer and read
// it without a lock; writers build the next one and publish it whole.
struct LiveWorld {
  PlayerMap players;
  std::vector<Death> deaths;  // most recent first, at most 1000
  std::vector<Safehouse> houses;
  std::vector<Faction> factions;
  std::shared_ptr<const ServedCatalog> catalog = std::make_shared<const ServedCatalog>();
  std::shared_ptr<const BaseMap> baseMap;  // null: the map as configured
  std::optional<timefmt::Time> lastIngest;  // absent until a live snapshot was applied
  bool demo = false;
};

}  // namespace wardmere::api
