// The loop's catalog step: loads a changed catalog file (or the demo one) and publishes it.
#include <boost/json.hpp>
#include <filesystem>
#include <optional>

#include "internal/common/json_records.hpp"
#include "internal/catalog/read.hpp"
#include "internal/api/served_catalog/catalog_prepare.hpp"
#include "internal/api/served_catalog/catalog_store.hpp"
#include "internal/api/served_catalog/file_time.hpp"
#include "internal/common/read_file.hpp"
#include "internal/api/state/state_service.hpp"
#include "internal/common/json_read.hpp"
#include "internal/common/log.hpp"
#include "internal/catalog/records.hpp"

namespace wardmere::api {
namespace {

// Relative to the working directory, beside the default catalog.
constexpr const char* demoCatalogPath = "data/demo-catalog.json";
constexpr std::size_t catalogLimit = catalog::CatalogLimitBytes;

// The demo catalog's POI list as it stands in the file; nothing when the file
// is missing or holds no object with a "pois" list.
std::optional<std::vector<ServedPOI>> demoPOIs() {
  const auto text = fs::readFile(demoCatalogPath);
  if (!text) return std::nullopt;
  const auto value = json::parseFirst(*text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto* list = value->get_object().if_contains("pois");
  if (list == nullptr || !list->is_array()) return std::nullopt;
  std::vector<catalog::POI> pois;
  if (!json::decodeList(*list, pois)) return std::nullopt;
  return servedPOIs(std::move(pois));
}

}  // namespace

bool StateService::loadCatalog() {
  const auto modified = modificationTime(config_.Catalog);
  if (!modified) {
    const auto held = world();
    if (!held->catalog->pois.empty() || !held->demo) return false;
    auto demoList = demoPOIs();
    if (!demoList) return false;
    auto catalog = std::make_shared<const ServedCatalog>(std::move(*demoList), std::vector<ServedPOI>{}, LootTables{}, LootList{},
                                                   std::nullopt);
    std::lock_guard lock(writer_);
    if (!world()->demo) return false;  // live data came meanwhile
    auto next = std::make_shared<LiveWorld>(*world());
    next->catalog = catalog;
    publish(std::move(next), {});
    metrics_.catalogLoaded();
    prepareAnswers(std::move(catalog));
    return true;
  }
  if (modified == world()->catalog->loadedAt) return false;
  const bool loaded = loadCatalogFile(*modified);
  if (loaded) {
    metrics_.catalogLoaded();
    prepareAnswers(world()->catalog);
  } else {
    metrics_.catalogLoadFailed();
  }
  return loaded;
}

void StateService::prepareAnswers(std::shared_ptr<const ServedCatalog> catalog) {
  // The one before is stopped first: its catalog is no longer served.
  preparing_ = std::jthread([catalog = std::move(catalog)](std::stop_token stop) { catalog->prepareAnswers(stop); });
}

bool StateService::loadCatalogFile(timefmt::Time modified) {
  // Everything is read, checked and prepared before the world changes, so a
  // broken or half-written file leaves the catalog in force; the next check
  // retries. A refused file is reported once, not at every check.
  const auto started = std::chrono::steady_clock::now();
  const auto refused = [&](std::string_view message, log::Attr why) {
    if (refusedCatalog_ == modified) return;
    refusedCatalog_ = modified;
    log::error(message, {{"path", config_.Catalog}, std::move(why)});
  };
  auto file = [&]() -> std::optional<catalog::FileContents> {
    // Its size is known before a byte is read; the read stops at the limit
    // too, should the file grow in between.
    const auto oversized = [&] {
      refused("catalog file too large; the catalog in force is kept", {"limitBytes", std::to_string(catalogLimit)});
    };
    std::error_code sizeError;
    if (std::filesystem::file_size(config_.Catalog, sizeError) > catalogLimit && !sizeError) {
      oversized();
      return std::nullopt;
    }
    const auto text = fs::readFile(config_.Catalog, catalogLimit + 1);
    if (!text) {
      refused("catalog file unreadable; the catalog in force is kept", {"error", text.error().text()});
      return std::nullopt;
    }
    if (text->size() > catalogLimit) {
      oversized();
      return std::nullopt;
    }
    auto decoded = catalog::decodeCatalog(*text);
    if (!decoded) {
      refused("catalog file is not a catalog; the catalog in force is kept", {"error", decoded.error().text()});
      return std::nullopt;
    }
    return std::move(*decoded);
  }();
  if (!file) return false;
  auto prepared = prepareCatalog(std::move(*file));
  if (!prepared) {
    log::error(prepared.error().message, {{"key", prepared.error().key}});
    return false;
  }
  auto catalog = std::make_shared<const ServedCatalog>(std::move(prepared->full), std::move(prepared->compact),
                                                 std::move(prepared->tables), std::move(prepared->entries), modified);
  const std::size_t pois = catalog->pois.size();
  const std::size_t lootLists = catalog->lootTables.size();
  std::lock_guard lock(writer_);
  if (!storeCatalog(db_, *catalog, prepared->metadata)) return false;
  auto next = std::make_shared<LiveWorld>(*world());
  next->catalog = std::move(catalog);
  publish(std::move(next), {worldUpdated("catalog")});
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log::info("catalog loaded", {{"path", config_.Catalog},
                               {"pois", static_cast<std::int64_t>(pois)},
                               {"lootLists", static_cast<std::int64_t>(lootLists)},
                               {"tookMs", static_cast<std::int64_t>(took.count())}});
  return true;
}

}  // namespace wardmere::api
