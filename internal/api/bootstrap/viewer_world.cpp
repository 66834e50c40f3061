// The world as one viewer may see it, and its JSON.
#include "internal/api/bootstrap/viewer_world.hpp"

#include "internal/api/bootstrap/demo_records.hpp"
#include "internal/api/bootstrap/map_config.hpp"
#include "internal/api/privacy/players.hpp"
#include "internal/api/privacy/world_records.hpp"

namespace wardmere::api::bootstrap {

namespace {

// Writes a shared part, or with `splices` lists it to be put in its place.
void writePart(JsonWriter& writer, const std::shared_ptr<const http::SharedRuns>& part, std::vector<Splice>* splices) {
  // Without a list the caller wants complete JSON, so the part's runs are joined and copied into
  // the text.
  if (splices == nullptr) {
    writer.raw(http::joined(*part->plain()));
    return;
  }
  writer.raw({});  // the separator before the value, and nothing more
  // The offset is taken after the separator. Two markers in an otherwise empty text leave "[,]"
  // with offsets 1 and 2, and putting the parts back there gives a valid array. Offsets never
  // decrease, which the joining of text and parts relies on.
  splices->push_back({writer.out().size(), part});
}

// A named function rather than a lambda in the table, because carriesParts recognises the markers'
// row by this address.
void writeMarkers(JsonWriter& writer, const ViewerWorld& view, std::vector<Splice>* splices) {
  writer.beginArray();
  for (const auto& part : view.markers) writePart(writer, part, splices);
  writer.endArray();
}

// One row per key, used for writing the whole object, for writing one value and for telling
// whether parts will be listed, so the three agree on what a key holds.
struct Member {
  std::string_view key;
  // Null for the parts every view holds.
  std::shared_ptr<const http::SharedRuns> CatalogJson::*catalogPart;
  void (*write)(JsonWriter& writer, const ViewerWorld& view, std::vector<Splice>* splices);
};

// In ascending byte order of the keys, as the whole object is written.
const Member members[] = {
    {"deaths", nullptr, [](JsonWriter& w, const ViewerWorld& s, auto*) { api::writeJson(w, s.deaths); }},
    {"factions", nullptr, [](JsonWriter& w, const ViewerWorld& s, auto*) { api::writeJson(w, s.factions); }},
    {"lootEntries", &CatalogJson::lootEntries,
     [](JsonWriter& w, const ViewerWorld& s, std::vector<Splice>* sp) { writePart(w, s.catalog.lootEntries, sp); }},
    {"lootTables", &CatalogJson::lootTables,
     [](JsonWriter& w, const ViewerWorld& s, std::vector<Splice>* sp) { writePart(w, s.catalog.lootTables, sp); }},
    {"map", nullptr, [](JsonWriter& w, const ViewerWorld& s, auto*) { mapConfig(w, *s.config, s.baseMap.get()); }},
    {"markers", nullptr, writeMarkers},
    {"players", nullptr, [](JsonWriter& w, const ViewerWorld& s, auto*) { api::writeJson(w, s.players); }},
    {"pois", &CatalogJson::pois,
     [](JsonWriter& w, const ViewerWorld& s, std::vector<Splice>* sp) { writePart(w, s.catalog.pois, sp); }},
    {"safehouses", nullptr, [](JsonWriter& w, const ViewerWorld& s, auto*) { api::writeJson(w, s.safehouses); }},
    {"server", nullptr, [](JsonWriter& w, const ViewerWorld& s, auto*) { api::writeJson(w, s.server); }},
    {"user", nullptr, [](JsonWriter& w, const ViewerWorld& s, auto*) { writeViewer(w, s.user); }},
};

// A row without a catalog part is always held. The others need their pointer set, so a form that
// leaves it null drops the key instead of writing null.
bool holds(const ViewerWorld& view, const Member& member) {
  return member.catalogPart == nullptr || view.catalog.*member.catalogPart != nullptr;
}

}  // namespace

Result<ViewerWorld> viewerWorld(StateService& service, const Viewer& viewer, CatalogForm form) {
  ViewerWorld out;
  out.config = &service.config();
  out.user = viewer;
  // Read first: an answer built from a later state than its version says is
  // only ever replaced sooner.
  out.version = service.published();
  // This one world is used for everything taken from the published state below, so players,
  // records and base map belong together even if another is published meanwhile.
  const auto world = service.world();
  const privacy::Sight sight{service.config().Privacy, world->demo};
  out.players.reserve(world->players.size());
  for (const auto& [id, player] : world->players) {
    // A player hidden from this viewer yields nothing and is left out, so the reserved size is an
    // upper bound.
    if (auto shown = privacy::visiblePlayer(sight, player, viewer)) out.players.push_back(std::move(*shown));
  }
  auto records = privacy::seenRecords(world->deaths, world->houses, world->factions, viewer);
  out.deaths = std::move(records.deaths);
  out.safehouses = std::move(records.safehouses);
  out.factions = std::move(records.factions);
  // Added after the privacy filter, so the viewer's rights do not affect the samples.
  if (world->demo) {
    out.deaths.push_back(demoDeath(service.demoEpoch));
    out.safehouses.push_back(demoSafehouse());
    out.factions.push_back(demoFaction());
  }
  auto listed = service.markers().markers(viewer);
  // The half-filled view is dropped and the error passed on.
  if (!listed) return std::unexpected(listed.error());
  out.markers = std::move(*listed);
  out.server = service.server(*world);
  out.baseMap = world->baseMap;
  // With none, the catalog pointers stay null, which is what makes holds() leave those keys out.
  if (form != CatalogForm::none) out.catalog = world->catalog->json(form == CatalogForm::compact);
  return out;
}

void writeJson(JsonWriter& writer, const ViewerWorld& view, std::vector<Splice>* splices) {
  writer.beginObject();
  for (const Member& member : members) {
    // Tested before the key is written, since a key without a value would break the object.
    if (!holds(view, member)) continue;
    writer.key(member.key);
    member.write(writer, view, splices);
  }
  writer.endObject();
}

// Has to agree with what the writers list, because the caller picks the encoding and the cache
// entry from this before anything is encoded. An unknown key matches no row and gives false.
bool carriesParts(const ViewerWorld& view, std::string_view key) {
  return std::any_of(std::begin(members), std::end(members), [&](const Member& member) {
    if (!key.empty() && member.key != key) return false;
    if (member.catalogPart != nullptr) return view.catalog.*member.catalogPart != nullptr;
    // Markers have no catalog pointer to test, and an empty list writes just "[]", with no part to
    // share.
    return member.write == writeMarkers && !view.markers.empty();
  });
}

bool writeMember(JsonWriter& writer, const ViewerWorld& view, std::string_view key, std::vector<Splice>* splices) {
  const auto* member = std::find_if(std::begin(members), std::end(members), [key](const Member& m) { return m.key == key; });
  // Both checks come before any output, so a false result leaves the writer untouched.
  if (member == std::end(members) || !holds(view, *member)) return false;
  member->write(writer, view, splices);
  return true;
}

}  // namespace wardmere::api::bootstrap
