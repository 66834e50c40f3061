#include <boost/json.hpp>
#include <filesystem>
#include <optional>

#include "internal/api/models/decode.hpp"
#include "internal/api/service/catalog_file.hpp"
#include "internal/api/service/catalog_prepare.hpp"
#include "internal/api/service/catalog_store.hpp"
#include "internal/api/service/file_time.hpp"
#include "internal/common/read_file.hpp"
#include "internal/api/service/service.hpp"
#include "internal/common/json_read.hpp"
#include "internal/common/log.hpp"
#include "internal/world/catalog.hpp"

namespace wardmere::api {
namespace {

// Relative to the working directory, beside the default catalog.
constexpr const char* demoCatalogPath = "data/demo-catalog.json";
constexpr std::size_t catalogLimit = world::CatalogLimitBytes;

// The demo catalog's POI list as it stands in the file; nothing when the file
// is missing or holds no object with a "pois" list.
std::optional<std::vector<POI>> demoPOIs() {
  const auto text = fs::readFile(demoCatalogPath);
  if (!text) return std::nullopt;
  const auto value = json::parseFirst(*text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto* list = value->get_object().if_contains("pois");
  if (list == nullptr || !list->is_array()) return std::nullopt;
  std::vector<POI> pois;
  if (!decodeList(*list, pois)) return std::nullopt;
  return pois;
}

EventPtr catalogUpdated() {
  std::string data;
  JsonWriter(data).beginObject().key("catalog").boolean(true).endObject();
  return makeEvent("world.updated", RawJSON{std::move(data)});
}

}  // namespace

bool Service::loadCatalog() {
  const auto modified = modificationTime(Config.Catalog);
  if (!modified) {
    const auto held = world();
    if (!held->catalog->pois.empty() || !held->demo) return false;
    auto demoList = demoPOIs();
    if (!demoList) return false;
    auto catalog = std::make_shared<const Catalog>(std::move(*demoList), std::vector<POI>{}, LootTables{}, LootList{},
                                                   std::nullopt);
    std::lock_guard lock(writer_);
    if (!world()->demo) return false;  // live data came meanwhile
    auto next = std::make_shared<World>(*world());
    next->catalog = std::move(catalog);
    publish(std::move(next), {});
    Metrics.catalogLoaded();
    return true;
  }
  if (modified == world()->catalog->loadedAt) return false;
  const bool loaded = loadCatalogFile(*modified);
  if (loaded) {
    Metrics.catalogLoaded();
  } else {
    Metrics.catalogLoadFailed();
  }
  return loaded;
}

bool Service::loadCatalogFile(timefmt::Time modified) {
  // Everything is read, checked and prepared before the world changes, so a
  // broken or half-written file leaves the catalog in force; the next check retries.
  const auto oversized = [&] {
    if (oversizedCatalog_ == modified) return;
    oversizedCatalog_ = modified;
    log::error("catalog file too large; the catalog in force is kept",
               {{"path", Config.Catalog}, {"limitBytes", std::to_string(catalogLimit)}});
  };
  auto file = [&]() -> std::optional<CatalogFile> {
    // Its size is known before a byte is read; the read stops at the limit
    // too, should the file grow in between.
    std::error_code sizeError;
    if (std::filesystem::file_size(Config.Catalog, sizeError) > catalogLimit && !sizeError) {
      oversized();
      return std::nullopt;
    }
    const auto text = fs::readFile(Config.Catalog, catalogLimit + 1);
    if (!text) return std::nullopt;
    if (text->size() > catalogLimit) {
      oversized();
      return std::nullopt;
    }
    auto decoded = decodeCatalog(*text);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
  }();
  if (!file) return false;
  auto prepared = prepareCatalog(std::move(*file));
  if (!prepared) {
    log::error(prepared.error().message, {{"key", prepared.error().key}});
    return false;
  }
  auto catalog = std::make_shared<const Catalog>(std::move(prepared->full), std::move(prepared->compact),
                                                 std::move(prepared->tables), std::move(prepared->entries), modified);
  std::lock_guard lock(writer_);
  if (!storeCatalog(*DB, *catalog, prepared->metadata)) return false;
  auto next = std::make_shared<World>(*world());
  next->catalog = std::move(catalog);
  publish(std::move(next), {catalogUpdated()});
  return true;
}

}  // namespace wardmere::api
