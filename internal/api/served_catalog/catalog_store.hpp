// Keeps the served catalog in the database beside the world.
#pragma once

#include <optional>
#include <string>

#include "internal/api/served_catalog/served_catalog.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::api {

// Replaces the stored POIs, loot tables, loot entries and (when the file had
// it) the index metadata in one transaction. A POI row that cannot be written
// is logged as "catalog persistence failed"; every other failure is silent.
// False when nothing was stored.
bool storeCatalog(database::Database& db, const ServedCatalog& catalog, const std::optional<std::string>& metadata);

}  // namespace wardmere::api
