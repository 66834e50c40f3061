// The world as one viewer may see it, and its JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/api/models/models.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/api/models/viewer.hpp"
#include "internal/common/error.hpp"

namespace wardmere::api::bootstrap {

// The world as one viewer may see it. It owns copies of the viewer's share of
// the live state and shares the catalog's and the markers' encoded JSON, so it
// stays valid whatever is published or changed after it.
struct ViewerWorld {
  std::vector<Death> deaths;
  std::vector<Faction> factions;
  const config::Config* config = nullptr;  // for the map object
  std::shared_ptr<const BaseMap> baseMap;  // the map object's too, when there is one
  // Parts of encoded markers shared with the marker store, joined into one array.
  std::vector<std::shared_ptr<const http::SharedRuns>> markers;
  std::vector<Player> players;
  CatalogJson catalog;  // lootTables and lootEntries only in the compact form; nothing for CatalogForm::none
  std::vector<Safehouse> safehouses;
  ServerStatus server;
  Viewer user;
  std::uint64_t version = 0;  // the service's publication count when the view was taken
};

// The catalog form a viewer world carries: the full POI list, the compact one
// (the full one when no compact catalog is loaded), or none at all for an
// answer that writes another key.
enum class CatalogForm { full, compact, none };

// Builds the viewer's world from the published world and the marker store. Fails
// only when the markers cannot be listed.
Result<ViewerWorld> viewerWorld(StateService& service, const Viewer& viewer, CatalogForm form = CatalogForm::full);

// A shared part (of the catalog, or of the markers) left out of the written
// text, to be put back at `offset`: the part's bytes (and their compressed
// forms) are shared by every answer that carries it.
struct Splice {
  std::size_t offset;
  std::shared_ptr<const http::SharedRuns> part;
};

// The whole object, keys in ascending byte order. With `splices`, shared
// parts are not written but listed there.
void writeJson(JsonWriter& writer, const ViewerWorld& view, std::vector<Splice>* splices = nullptr);

// Whether writing the whole object (`key` empty) or the value of `key` lists
// shared parts.
bool carriesParts(const ViewerWorld& view, std::string_view key = {});

// Writes the value of one key; false for a key the view does not hold.
bool writeMember(JsonWriter& writer, const ViewerWorld& view, std::string_view key,
                 std::vector<Splice>* splices = nullptr);

}  // namespace wardmere::api::bootstrap
