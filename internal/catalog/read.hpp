// Reads a catalog file's text into its records, as the server loads it.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstddef>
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

// Takes the file's POIs one at a time as they are decoded, in file order, so
// that a reader can turn each into a form of its own without a list of the
// file's records beside it. `expect` comes first, with the list's length.
class POIReader {
 public:
  virtual ~POIReader() = default;
  virtual void expect(std::size_t count) = 0;
  virtual void take(POI&& poi) = 0;
};

// Decodes the first JSON value of `text` (anything after it is ignored). A
// member of the wrong JSON type fails the decode; the POIs handed over until
// then are to be dropped. The POIs go to `pois`, and `contents.pois` stays
// empty.
Result<FileContents> decodeCatalog(std::string_view text, POIReader& pois);
// The same with the POIs kept in `contents.pois`.
Result<FileContents> decodeCatalog(std::string_view text);

}  // namespace wardmere::catalog
