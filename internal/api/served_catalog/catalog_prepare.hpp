// Turns a catalog file's records into the server's run-time form.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/catalog/read.hpp"

namespace wardmere::api {

// A decoded catalog as the service holds it: challenge-map POIs dropped,
// generated names and loot categories re-derived, loot tables expanded. The
// loot records are shared between `full`, the expanded tables and `entries`.
struct PreparedCatalog {
  std::vector<ServedPOI> full;     // each POI with a loot key carries its expanded list
  std::vector<ServedPOI> compact;  // the same POIs, those with a loot key without loot
  catalog::LootTables tables;
  LootList entries;
  std::optional<std::string> metadata;
};

// Why a catalog cannot be used: the log message and the loot key concerned.
struct CatalogProblem {
  std::string_view message;
  std::string key;
};

// The file's POIs as they are, in the run-time form: each inline loot list
// becomes a shared one.
std::vector<ServedPOI> servedPOIs(std::vector<catalog::POI> pois);

std::expected<PreparedCatalog, CatalogProblem> prepareCatalog(catalog::FileContents file);

}  // namespace wardmere::api
