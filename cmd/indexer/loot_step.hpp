// The indexer's loot step: reads the distribution files and attaches each POI's likely loot.
#pragma once

#include <string>
#include <string_view>

#include "internal/common/error.hpp"
#include "internal/loot/loot.hpp"
#include "internal/catalog/records.hpp"

namespace wardmere::indexer {

// Reads the distribution files at `lootPath` into `index`, appends the walk's
// warnings and then the resolution's to the catalog's, and attaches the loot
// to the POIs (populateLoot). Fails only when the files cannot be walked or read.
Status lootStep(const std::string& lootPath, std::string_view source, catalog::CatalogFile& catalog, loot::Index& index);

// Fills the catalog's LootTables and LootEntries and each POI's LootKey. The
// loot of each distinct room set is computed once, and each distinct Loot
// value is stored once, in order of first use over the POIs in their order.
void populateLoot(catalog::CatalogFile& catalog, loot::Index& index);

}  // namespace wardmere::indexer
