// Reads a catalog file's text into its records, as the server loads it.
#pragma once

#include <boost/json/fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/catalog/records.hpp"
#include "internal/common/error.hpp"

namespace wardmere::catalog {

// What the server reads from a catalog file; every other key is left alone.
struct FileContents {
  std::vector<POI> pois;
  std::optional<std::string> metadata;  // its JSON, rewritten as read, when the key is present
  LootTables lootTables;
  std::vector<Loot> lootEntries;
};

// Unknown members are ignored, absent or null ones keep the target's value,
// a member of the wrong JSON type fails the decode.
Status decode(const boost::json::value& value, Loot& target);
Status decode(const boost::json::value& value, POI& target);

// Decodes the first JSON value of `text` (anything after it is ignored). A
// member of the wrong JSON type fails the decode.
Result<FileContents> decodeCatalog(std::string_view text);

}  // namespace wardmere::catalog
