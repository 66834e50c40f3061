// The markers held in memory beside their table, with their caps and shared encoded parts.
#include "internal/api/markers/store.hpp"

#include <algorithm>

#include "internal/api/privacy/markers.hpp"
#include "internal/api/models/models.hpp"
#include "internal/common/json_read.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api::markers {

namespace {

// Keeps the markers table in memory and serves each viewer ready-encoded pieces of it. Changes are
// committed to the database first and applied to memory afterwards, so a failed write leaves
// memory as it was. Rows are numbered in table order and grouped into parts, once per audience and
// once for administrators; a change drops the encoded text of the parts it touches, and the next
// listing encodes those again. changes_ lets one change or refresh run at a time and mutex_ guards
// the memory; where both are needed, changes_ is taken first.
struct Owner {
  std::string id;
  std::string faction;
};

// Reads who owns marker `id` and checks that the viewer may change it. Runs in
// the caller's transaction, so the row cannot change hands before the write.
std::expected<Owner, Refusal> ownerFor(database::Transaction& transaction, std::string_view id,
                                       const auth::User& viewer) {
  auto owner = transaction.prepare("SELECT owner_id,faction FROM markers WHERE id=?");
  if (!owner) return std::unexpected(Refusal::notFound);
  owner->bind(1, id);
  auto row = owner->step();
  if (!row || !*row) return std::unexpected(Refusal::notFound);
  Owner found{owner->text(0), owner->text(1)};
  // Administrators pass for any row, and the caller still gets the row's own owner and faction,
  // not the administrator's.
  if (found.id != viewer.ID && viewer.Role != "admin") return std::unexpected(Refusal::notOwner);
  return found;
}

// Checks ownership and runs `sql`, with `id` last among its parameters, in
// one transaction; gives the row's owner.
template <typename... Args>
std::expected<Owner, Refusal> changeOwned(database::Database& db, std::string_view id, const auth::User& viewer,
                                          std::string_view sql, const Args&... args) {
  auto transaction = db.begin();
  if (!transaction) return std::unexpected(Refusal::storage);
  auto owner = ownerFor(*transaction, id, viewer);
  if (!owner) return owner;
  auto statement = transaction->prepare(sql);
  // The commit comes last in the chain, so it is reached only when the statement has run. For an
  // update the parameters are visibility, payload and then id.
  if (!statement || !statement->bindAll(args..., id).run() || !transaction->commit()) {
    return std::unexpected(Refusal::storage);
  }
  return owner;
}

// The stored payload as the listing writes it, or "" when it cannot be read.
// Payloads are encoded again rather than trusted, since parts are joined into
// answers as they are.
std::string listedJson(std::string_view payload) {
  // A row whose payload gives "" is still held and counted, but attachLocked keeps it out of the
  // listings.
  auto value = json::parseOne(payload);
  Marker marker;
  if (!value || !decode(*value, marker)) return {};
  return encode(marker);
}

}  // namespace

// The part size is a divisor in attach and detach, so it is raised to at least 1.
MarkerStore::MarkerStore(database::Database& db, const config::LimitsConfig& limits, std::size_t markersPerPart)
    : db_(db), limits_(limits), markersPerPart_(std::max<std::size_t>(markersPerPart, 1)) {}

// Touches no state that mutex_ guards, so refresh can run it without that lock. The rows carry no
// number yet; addLocked gives them one in the order read.
Result<std::vector<MarkerStore::Stored>> MarkerStore::readTable() {
  auto connection = db_.read();
  auto rows = connection.prepare("SELECT id,owner_id,faction,visibility,payload FROM markers ORDER BY rowid");
  if (!rows) return std::unexpected(rows.error());
  std::vector<Stored> table;
  for (;;) {
    auto row = rows->step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    table.push_back({rows->text(0), Row{rows->text(1), rows->text(2), rows->text(3), listedJson(rows->text(4))}});
  }
  return table;
}

// Reads the table at the first use, with mutex_ held by the caller. A failed read leaves loaded_
// false, so the next use tries again.
Status MarkerStore::loadLocked() {
  if (loaded_) return {};
  auto table = readTable();
  if (!table) return std::unexpected(table.error());
  replaceLocked(std::move(*table));
  return {};
}

// The parts point into rows_, so they are emptied together with it. nextOrder_ runs on, which is
// why orders after a reload need not start where they did before.
void MarkerStore::replaceLocked(std::vector<Stored> table) {
  rows_.clear();
  audiences_.clear();
  all_ = {};
  owned_.clear();
  for (Stored& stored : table) addLocked(stored.id, std::move(stored.row));
  loaded_ = true;
}

// Order aside, since it is the store's own numbering of the table's order.
bool MarkerStore::holdsLocked(const std::vector<Stored>& table) const {
  if (!loaded_ || table.size() != rows_.size()) return false;
  std::uint64_t previous = 0;
  for (const Stored& stored : table) {
    const auto held = rows_.find(stored.id);
    if (held == rows_.end()) return false;
    const Row& row = held->second;
    // Only the sequence of the orders counts, not their values: rows held as 3, 7 and 9 match a
    // table listing them in that sequence. The first row has no predecessor and is exempt, since
    // an order of 0 would fail the comparison.
    if (row.ownerID != stored.row.ownerID || row.faction != stored.row.faction ||
        row.visibility != stored.row.visibility || row.json != stored.row.json ||
        (&stored != &table.front() && row.order <= previous)) {
      return false;
    }
    previous = row.order;
  }
  return true;
}

// True means that memory was replaced by a table that differed; false means nothing new, or
// nothing loaded yet.
Result<bool> MarkerStore::refresh() {
  // No change of this process can fall between the read and its use.
  std::lock_guard turn(changes_);
  auto version = db_.write().dataVersion();
  if (!version) return std::unexpected(version.error());
  {
    std::lock_guard lock(mutex_);
    if (seenVersion_ == *version) return false;
    // Noted before the table is read, so a commit that lands during the read shows up as another
    // version at the next refresh.
    seenVersion_ = *version;
    // Not loaded yet: the first use reads the table as it is then.
    if (!loaded_) return false;
  }
  // Read without mutex_, so listings go on from the old rows meanwhile.
  auto table = readTable();
  std::lock_guard lock(mutex_);
  if (!table) {
    // The new version is already noted, so the next refresh might see no difference; clearing
    // loaded_ makes the next use read the table instead.
    loaded_ = false;
    return std::unexpected(table.error());
  }
  // An equal table keeps the encoded parts, which a replacement would throw away.
  if (holdsLocked(*table)) return false;
  replaceLocked(std::move(*table));
  return true;
}

void MarkerStore::addLocked(const std::string& id, Row row) {
  // A row already there was read by a load that came after its commit.
  if (rows_.contains(id)) return;
  row.order = nextOrder_++;
  ++owned_[row.ownerID];
  // The parts keep a pointer to the row, so it must be the one inside rows_, not the parameter.
  attachLocked(rows_.emplace(id, std::move(row)).first->second);
}

// The order picks the part: with 64 markers per part, order 130 falls into part 2. Only that part
// loses its text, and listings already handed out keep theirs through the shared pointer.
void MarkerStore::attach(Run& run, const Row& row) {
  Part& part = run[row.order / markersPerPart_];
  part.rows.emplace(row.order, &row);
  part.encoded.reset();
}

// Tells whether the run is now empty, so that the caller can drop it. Emptied parts go too, or a
// listing would get a part without any marker.
bool MarkerStore::detach(Run& run, const Row& row) {
  const auto part = run.find(row.order / markersPerPart_);
  if (part == run.end()) return run.empty();
  part->second.rows.erase(row.order);
  part->second.encoded.reset();
  if (part->second.rows.empty()) run.erase(part);
  return run.empty();
}

void MarkerStore::attachLocked(const Row& row) {
  if (row.json.empty()) return;
  attach(audiences_[privacy::audienceOf(row.visibility, row.ownerID, row.faction)], row);
  attach(all_, row);
}

// Finds the run from the row's current visibility, owner and faction, so it must be called before
// any of them changes and before the row is erased.
void MarkerStore::detachLocked(const Row& row) {
  if (row.json.empty()) return;
  const auto run = audiences_.find(privacy::audienceOf(row.visibility, row.ownerID, row.faction));
  if (run != audiences_.end() && detach(run->second, row)) audiences_.erase(run);
  detach(all_, row);
}

void MarkerStore::appendLocked(Run& run, std::vector<std::shared_ptr<const http::SharedRuns>>& parts) {
  for (auto& [index, part] : run) {
    if (!part.encoded) {
      std::size_t size = 0;
      // One byte more per row for the comma; rows of 100 and 50 bytes reserve 152 and use 151. The
      // text has no comma at either end.
      for (const auto& [order, row] : part.rows) size += row->json.size() + 1;
      std::string text;
      text.reserve(size);
      for (const auto& [order, row] : part.rows) {
        if (!text.empty()) text.push_back(',');
        text += row->json;
      }
      part.encoded = std::make_shared<const http::SharedRuns>(
          std::vector{std::make_shared<const http::SharedText>(std::move(text))});
      ++partsEncoded_;
    }
    parts.push_back(part.encoded);
  }
}

// Administrators get the run of all rows. Other viewers get one run after another, so their
// markers follow table order only within an audience. The parts stay valid after the lock is
// released, because the result shares them.
Result<std::vector<std::shared_ptr<const http::SharedRuns>>> MarkerStore::markers(const Viewer& viewer) {
  std::lock_guard lock(mutex_);
  if (auto loaded = loadLocked(); !loaded) return std::unexpected(loaded.error());
  std::vector<std::shared_ptr<const http::SharedRuns>> parts;
  if (isAdministrator(viewer)) {
    appendLocked(all_, parts);
    return parts;
  }
  for (const std::string& audience : privacy::audiencesOf(viewer)) {
    const auto run = audiences_.find(audience);
    if (run != audiences_.end()) appendLocked(run->second, parts);
  }
  return parts;
}

// changes_ is held from the checks to the insert, so no other create can use up the room found
// here. A limit of 10 lets an account holding 9 markers add one and refuses it at 10.
std::expected<void, Refusal> MarkerStore::create(const Marker& marker, const auth::User& owner) {
  std::lock_guard turn(changes_);
  {
    std::lock_guard lock(mutex_);
    if (!loadLocked()) return std::unexpected(Refusal::storage);
    const auto own = owned_.find(owner.ID);
    if (own != owned_.end() && own->second >= limits_.MarkersPerAccount) return std::unexpected(Refusal::accountFull);
    if (static_cast<std::int64_t>(rows_.size()) >= limits_.Markers) return std::unexpected(Refusal::mapFull);
  }
  std::string payload = encode(marker);
  auto transaction = db_.begin();
  if (!transaction) return std::unexpected(Refusal::storage);
  auto insert = transaction->prepare("INSERT INTO markers(id,owner_id,faction,visibility,payload) VALUES(?,?,?,?,?)");
  if (!insert || !insert->bindAll(marker.ID, owner.ID, owner.Faction, marker.Visibility, payload).run() ||
      !transaction->commit()) {
    return std::unexpected(Refusal::storage);
  }
  std::lock_guard lock(mutex_);
  addLocked(marker.ID, Row{owner.ID, owner.Faction, marker.Visibility, std::move(payload)});
  return {};
}

std::expected<void, Refusal> MarkerStore::update(const Marker& marker, const auth::User& viewer) {
  std::lock_guard turn(changes_);
  std::string payload = encode(marker);
  auto owner = changeOwned(db_, marker.ID, viewer, "UPDATE markers SET visibility=?,payload=? WHERE id=?",
                           marker.Visibility, payload);
  if (!owner) return std::unexpected(owner.error());
  std::lock_guard lock(mutex_);
  // Not loaded yet: the load will read what was just committed.
  if (!loaded_) return {};
  const auto row = rows_.find(marker.ID);
  if (row == rows_.end()) {
    // The table has the row but memory does not, as when another process added it after the last
    // read. It is added with the owner and faction found in the transaction.
    addLocked(marker.ID, Row{owner->id, owner->faction, marker.Visibility, std::move(payload)});
    return {};
  }
  // Detached while it still has its old visibility, then attached under the new one. The order
  // stays, so a marker going from public to private changes runs but keeps its place in the
  // numbering.
  detachLocked(row->second);
  row->second.visibility = marker.Visibility;
  row->second.json = std::move(payload);
  attachLocked(row->second);
  return {};
}

std::expected<void, Refusal> MarkerStore::remove(std::string_view id, const auth::User& viewer) {
  std::lock_guard turn(changes_);
  if (auto owner = changeOwned(db_, id, viewer, "DELETE FROM markers WHERE id=?"); !owner) {
    return std::unexpected(owner.error());
  }
  std::lock_guard lock(mutex_);
  const auto row = rows_.find(id);
  // Nothing is held for this id, for instance before the first load, which will read the table
  // without the row.
  if (row == rows_.end()) return {};
  // The parts point at the row and the count needs its ownerID, so erasing it comes last. A count
  // that reaches 0 is removed, and countOf answers 0 for an owner without an entry.
  detachLocked(row->second);
  if (const auto own = owned_.find(row->second.ownerID); own != owned_.end() && --own->second == 0) owned_.erase(own);
  rows_.erase(row);
  return {};
}

Result<std::int64_t> MarkerStore::count() {
  std::lock_guard lock(mutex_);
  if (auto loaded = loadLocked(); !loaded) return std::unexpected(loaded.error());
  return static_cast<std::int64_t>(rows_.size());
}

Result<std::int64_t> MarkerStore::countOf(std::string_view ownerID) {
  std::lock_guard lock(mutex_);
  if (auto loaded = loadLocked(); !loaded) return std::unexpected(loaded.error());
  const auto own = owned_.find(ownerID);
  return own == owned_.end() ? 0 : own->second;
}

// Grows by one for each part that had to be encoded; a listing served wholly from kept text leaves
// it unchanged.
std::uint64_t MarkerStore::partsEncoded() {
  std::lock_guard lock(mutex_);
  return partsEncoded_;
}

}  // namespace wardmere::api::markers
