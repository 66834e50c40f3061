#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/common/error.hpp"

namespace wardmere::api {

using LootTables = std::map<std::string, std::vector<std::int64_t>, std::less<>>;

// What the server reads from a catalog file; every other key is left alone.
struct CatalogFile {
  std::vector<POI> pois;
  std::optional<std::string> metadata;  // its JSON, rewritten as read, when the key is present
  LootTables lootTables;
  std::vector<Loot> lootEntries;
};

// Decodes the first JSON value of `text` (anything after it is ignored). A
// member of the wrong JSON type fails the decode.
Result<CatalogFile> decodeCatalog(std::string_view text);

}  // namespace wardmere::api
