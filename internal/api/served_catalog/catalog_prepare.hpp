#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/api/service/catalog_file.hpp"

namespace wardmere::api {

// A decoded catalog as the service holds it: challenge-map POIs dropped,
// generated names and loot categories re-derived, loot tables expanded. The
// loot records are shared between `full`, the expanded tables and `entries`.
struct PreparedCatalog {
  std::vector<POI> full;     // each POI with a loot key carries its expanded list
  std::vector<POI> compact;  // the same POIs, those with a loot key without loot
  LootTables tables;
  LootList entries;
  std::optional<std::string> metadata;
};

// Why a catalog cannot be used: the log message and the loot key concerned.
struct CatalogProblem {
  std::string_view message;
  std::string key;
};

std::expected<PreparedCatalog, CatalogProblem> prepareCatalog(CatalogFile file);

}  // namespace wardmere::api
