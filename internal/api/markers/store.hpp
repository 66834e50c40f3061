// The markers held in memory beside their table, with their caps and shared encoded parts.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/api/markers/marker.hpp"
#include "internal/api/models/viewer.hpp"
#include "internal/common/error.hpp"
#include "internal/config/config.hpp"
#include "internal/http/shared_runs.hpp"

namespace wardmere::database {
class Database;
}

namespace wardmere::api::markers {

// Why a change was not made.
enum class Refusal { notFound, notOwner, accountFull, mapFull, storage };

// The markers of the database, held in memory beside it so that neither the
// caps nor a listing reads the table: the table stays the record, read at
// first use, and every change is committed there before it is applied here.
// Changes take turns from the cap check until they are applied, so
// concurrent creations cannot pass a cap together. Other processes (the
// account actions) change the table behind the store's back: `refresh`
// reads it again after their commits.
class MarkerStore {
 public:
  // A listing's markers come in parts of at most `markersPerPart` each, so a
  // change makes only its own part again.
  MarkerStore(database::Database& db, const config::LimitsConfig& limits, std::size_t markersPerPart = 256);

  MarkerStore(const MarkerStore&) = delete;
  MarkerStore& operator=(const MarkerStore&) = delete;

  // The markers this viewer may see, as parts of encoded markers separated by
  // commas, to be joined into one array: administrators get every marker in
  // the table's order, other viewers the markers of each audience they belong
  // to. A part is encoded once per change of its markers and shared by every
  // listing until the next, its deflated form made once on first need. Fails
  // only when the table cannot be read; the next call tries again.
  Result<std::vector<std::shared_ptr<const http::SharedRuns>>> markers(const Viewer& viewer);

  // Stores a new marker owned by `owner`, with the owner's faction, unless the
  // owner's cap or the cap on all markers is reached.
  std::expected<void, Refusal> create(const Marker& marker, const auth::User& owner);
  // Replaces the marker's record; its owner and stored faction stay. Only its
  // owner or an administrator may.
  std::expected<void, Refusal> update(const Marker& marker, const auth::User& viewer);
  // Deletes the marker; only its owner or an administrator may.
  std::expected<void, Refusal> remove(std::string_view id, const auth::User& viewer);

  // Markers stored in all, and those owned by one account.
  Result<std::int64_t> count();
  Result<std::int64_t> countOf(std::string_view ownerID);

  // Parts encoded since the store was made.
  std::uint64_t partsEncoded();

  // Reads the table again when another process committed since the last
  // call (one small query otherwise); true when the markers changed. A
  // failed read leaves the next use to load the table.
  Result<bool> refresh();

 private:
  struct Row {
    std::string ownerID;
    std::string faction;
    std::string visibility;
    std::string json;  // empty when the stored payload cannot be read: counted, never listed
    std::uint64_t order = 0;  // the table's order, kept by updates
  };
  // Listed rows in the table's order.
  struct Part {
    std::map<std::uint64_t, const Row*> rows;
    std::shared_ptr<const http::SharedRuns> encoded;  // null until asked for after a change
  };
  // The rows of one audience (or of all), by order / markersPerPart; no part
  // is empty.
  using Run = std::map<std::uint64_t, Part>;

  struct Stored {
    std::string id;
    Row row;
  };
  // The table in its order; takes no lock of the store.
  Result<std::vector<Stored>> readTable();

  // These run with `mutex_` held.
  Status loadLocked();
  void replaceLocked(std::vector<Stored> table);
  bool holdsLocked(const std::vector<Stored>& table) const;
  void addLocked(const std::string& id, Row row);
  void attachLocked(const Row& row);
  void detachLocked(const Row& row);
  void attach(Run& run, const Row& row);
  // True when the run is left empty.
  bool detach(Run& run, const Row& row);
  void appendLocked(Run& run, std::vector<std::shared_ptr<const http::SharedRuns>>& parts);

  database::Database& db_;
  const config::LimitsConfig limits_;
  const std::size_t markersPerPart_;

  std::mutex changes_;  // held by one change from its first check until it is applied
  std::mutex mutex_;    // guards what follows; never held while writing the table
  bool loaded_ = false;
  std::optional<std::int64_t> seenVersion_;  // the write connection's data version at the last refresh
  std::map<std::string, Row, std::less<>> rows_;  // by marker id
  std::map<std::string, Run, std::less<>> audiences_;  // by audience; none is empty
  Run all_;
  std::map<std::string, std::int64_t, std::less<>> owned_;  // by owner; none is zero
  std::uint64_t nextOrder_ = 0;
  std::uint64_t partsEncoded_ = 0;
};

}  // namespace wardmere::api::markers
