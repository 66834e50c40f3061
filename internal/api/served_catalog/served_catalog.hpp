// The catalog as the server serves it: its run-time records and their encoded answers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/catalog/records.hpp"
#include "internal/common/timefmt.hpp"
#include "internal/http/shared_runs.hpp"

namespace wardmere::api {

// The catalog as encoded JSON, ready to be put into answers as it is. The
// members are null when the form asked for does not carry them.
struct CatalogJson {
  std::shared_ptr<const http::SharedRuns> pois;         // array of POI
  std::shared_ptr<const http::SharedRuns> lootTables;   // object, compact form only
  std::shared_ptr<const http::SharedRuns> lootEntries;  // array of Loot, compact form only
};

// One POI of the full form as runs: its text up to its loot, the loot list
// (shared by every POI with the same list; null without loot) and the rest.
struct FullPOIRuns {
  std::shared_ptr<const http::SharedText> head;
  std::shared_ptr<const http::SharedText> loot;
  std::shared_ptr<const http::SharedText> tail;
};

// The full form without a copy of each POI's loot: every distinct loot list
// is encoded once and stands in each POI that holds it. The whole list's
// plain text would be hundreds of megabytes for a whole map.
struct FullPOIsJson {
  std::vector<FullPOIRuns> pois;  // in catalog order
  std::shared_ptr<const http::SharedRuns> list;
};

// What a loot search reads, lower-cased once per catalog: each POI's name,
// category and subtype, each distinct loot record's item and category (words
// joined by single spaces), and which records each POI holds.
struct SearchText {
  std::vector<std::string> pois;
  std::vector<const Loot*> loot;
  std::vector<std::string> lootText;
  std::vector<std::uint32_t> lootItem;  // per record, the number of its item name among the distinct ones
  std::size_t itemCount = 0;
  std::vector<std::vector<std::uint32_t>> poiLoot;  // per POI, indices into `loot` in list order
};

// A loaded catalog. Never changed once published: a new catalog is a new
// object, and worlds that keep the catalog share it by pointer.
class ServedCatalog {
 public:
  ServedCatalog() = default;
  ServedCatalog(std::vector<ServedPOI> full, std::vector<ServedPOI> compact, LootTables tables, LootList entries,
          std::optional<timefmt::Time> loadedAt);

  const std::vector<ServedPOI> pois;         // each POI with a loot key carries its expanded list
  const std::vector<ServedPOI> compactPOIs;  // the same POIs, those with a loot key without loot
  const LootTables lootTables;
  const LootList lootEntries;
  // Modification time of the catalog file; absent for none or the demo catalog.
  const std::optional<timefmt::Time> loadedAt;
  const SearchText search;

  // The full form, or the compact one when `compact` is set and the catalog
  // came from its file (the demo catalog has no loot tables). Encoded on first
  // use per form, then shared by every answer.
  CatalogJson json(bool compact) const;
  const FullPOIsJson& fullJson() const;
  // Encodes both forms and deflates them, the compact one (the page's) first,
  // so that no answer waits for that; stops early once `stop` is asked.
  void prepareAnswers(std::stop_token stop) const;

 private:
  mutable std::once_flag fullOnce_;
  mutable std::once_flag compactOnce_;
  mutable FullPOIsJson full_;
  mutable CatalogJson compact_;
};

}  // namespace wardmere::api
