/*
 * Reads the stored markers and keeps those the viewer may see. The decision rests on the row's
 * columns, and the payload is parsed only for rows that pass.
 */
#include "internal/api/markers/listing.hpp"

#include "internal/common/json_read.hpp"
#include "internal/database/database.hpp"

namespace wardmere::api::markers {

bool markerVisible(std::string_view visibility, std::string_view ownerID, std::string_view faction,
                   const Viewer& viewer) {
  if (isAdministrator(viewer)) return true;
  if (visibility == "public") return true;
  // The test for an empty faction matters: without it, a viewer without a faction would match rows
  // whose faction is empty.
  if (visibility == "faction") return viewer && !viewer->Faction.empty() && viewer->Faction == faction;
  if (visibility == "private") return viewer && viewer->ID == ownerID;
  // "admin-only" ends here along with unknown values, as administrators have already returned
  // above.
  return false;
}

Result<std::vector<Marker>> markers(database::Database& db, const Viewer& viewer) {
  auto connection = db.read();
  auto rows = connection.prepare("SELECT owner_id,faction,visibility,payload FROM markers");
  if (!rows) return std::unexpected(rows.error());
  std::vector<Marker> list;
  for (;;) {
    auto row = rows->step();
    if (!row) return std::unexpected(row.error());
    // A step that succeeds without a row marks the end of the result.
    if (!*row) return list;
    if (rows->isNull(0) || rows->isNull(1) || rows->isNull(2) || rows->isNull(3)) continue;
    if (!markerVisible(rows->text(2), rows->text(0), rows->text(1), viewer)) continue;
    auto payload = json::parseOne(rows->text(3));
    Marker marker;
    if (payload && decode(*payload, marker)) list.push_back(std::move(marker));
  }
}

}  // namespace wardmere::api::markers
