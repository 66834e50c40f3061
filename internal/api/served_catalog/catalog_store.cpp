// Keeps the served catalog in the database beside the world.
#include "internal/api/served_catalog/catalog_store.hpp"

#include "internal/database/run_statement.hpp"
#include "internal/common/log.hpp"

namespace wardmere::api {

using database::runStatement;
namespace {

constexpr std::string_view deletePOIs = "DELETE FROM pois";
constexpr std::string_view insertPOI =
    "INSERT INTO pois(id,name,category,subtype,x,y,z,source,payload) VALUES(?,?,?,?,?,?,?,?,?)";
// Limited to the two loot kinds, because safehouse and faction state sits in the same table under
// its own kinds and has to survive a catalog load.
constexpr std::string_view deleteLoot = "DELETE FROM world_records WHERE kind IN ('loot_table','loot_entries')";
constexpr std::string_view insertTable = "INSERT INTO world_records(kind,id,payload) VALUES('loot_table',?,?)";
constexpr std::string_view insertEntries =
    "INSERT INTO world_records(kind,id,payload) VALUES('loot_entries','catalog',?)";
// The row has the fixed id 1, so storing again replaces it instead of adding a second one.
constexpr std::string_view storeMetadata = "INSERT OR REPLACE INTO world_index_metadata(id,payload) VALUES(1,?)";

std::string encodePositions(const std::vector<std::int64_t>& positions) {
  std::string out;
  JsonWriter writer(out);
  catalog::writePositions(writer, positions);
  return out;
}

// Tens of thousands of rows overflow the connection's default page cache, and
// every overflow writes pages to the log before the commit, so a load runs
// with a larger cache, which is put back afterwards (freeing what it held).
class BulkPageCache {
 public:
  // Keeps the present size as a ready statement before raising it. If the size cannot be read or
  // the raise fails, `raised_` stays false and the destructor leaves the connection alone.
  explicit BulkPageCache(database::Database& db) : db_(db) {
    auto connection = db_.write();
    auto current = connection.prepare("PRAGMA cache_size");
    if (!current) return;
    auto row = current->step();
    if (!row || !*row) return;
    // SQLite takes a negative size as KiB and a positive one as pages, so the number goes back
    // with its sign, be it -2000 or 500.
    previous_ = "PRAGMA cache_size=" + std::to_string(current->integer(0));
    raised_ = connection.exec("PRAGMA cache_size=-131072").has_value();  // KiB
  }
  ~BulkPageCache() {
    if (raised_) (void)db_.write().exec(previous_);
  }
  BulkPageCache(const BulkPageCache&) = delete;
  BulkPageCache& operator=(const BulkPageCache&) = delete;

 private:
  database::Database& db_;
  std::string previous_;
  bool raised_ = false;
};

// Deletes and inserts share one transaction, and each failed step returns before the commit, so
// old and new rows are never committed as a mix.
bool storeRows(database::Database& db, const ServedCatalog& catalog, const std::optional<std::string>& metadata) {
  auto transaction = db.begin();
  if (!transaction) return false;
  if (!runStatement(*transaction, deletePOIs)) return false;

  std::string payload;
  for (const ServedPOI& poi : catalog.compactPOIs) {
    payload.clear();
    JsonWriter writer(payload);
    writeJson(writer, poi);
    auto stored = runStatement(*transaction, insertPOI, poi.ID, poi.Name, poi.Category, poi.Subtype, poi.X, poi.Y, poi.Z,
                      poi.Source, payload);
    if (!stored) {
      // Duplicate POI ids end here.
      log::error("catalog persistence failed", {{"error", stored.error().text()}});
      return false;
    }
  }

  if (!runStatement(*transaction, deleteLoot)) return false;
  for (const auto& [key, positions] : catalog.lootTables) {
    if (!runStatement(*transaction, insertTable, key, encodePositions(positions))) return false;
  }
  // `json(true)` has loot entries only for a catalog with `loadedAt`, so one that holds entries
  // must carry that time. The text encoded here is kept and serves later answers too.
  if (!catalog.lootEntries.empty() && !runStatement(*transaction, insertEntries, http::joined(*catalog.json(true).lootEntries->plain()))) {
    return false;
  }
  // Without metadata in the file, the row stored earlier stays.
  if (metadata && !runStatement(*transaction, storeMetadata, *metadata)) return false;
  return transaction->commit().has_value();
}

}  // namespace

// The cache object outlives the call and the transaction inside it, so the old size returns only
// after the load has ended.
bool storeCatalog(database::Database& db, const ServedCatalog& catalog, const std::optional<std::string>& metadata) {
  const BulkPageCache cache(db);
  return storeRows(db, catalog, metadata);
}

}  // namespace wardmere::api
