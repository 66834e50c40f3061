#include <boost/json.hpp>
#include <filesystem>
#include <optional>

#include "internal/api/models/decode.hpp"
#include "internal/api/service/catalog_file.hpp"
#include "internal/api/service/catalog_prepare.hpp"
#include "internal/api/service/catalog_store.hpp"
#include "internal/api/service/read_file.hpp"
#include "internal/api/service/service.hpp"
#include "internal/common/json_read.hpp"
#include "internal/common/log.hpp"

namespace wardmere::api {
namespace {

// Relative to the working directory, beside the default catalog.
constexpr const char* demoCatalogPath = "data/demo-catalog.json";

std::optional<timefmt::Time> modificationTime(const std::string& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::file_clock::to_sys(written));
}

// The demo catalog's POI list as it stands in the file; nothing when the file
// is missing or holds no object with a "pois" list.
std::optional<std::vector<POI>> demoPOIs() {
  const auto text = readFile(demoCatalogPath);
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

void Service::loadCatalog() {
  const auto modified = modificationTime(Config.Catalog);
  if (!modified) {
    if (pois.empty() && demo) {
      if (auto demoList = demoPOIs()) {
        pois = std::move(*demoList);
        ++catalogGeneration;
      }
    }
    return;
  }
  if (modified == catalogTime) return;

  // Everything is read, checked and stored before memory changes, so a broken
  // or half-written file leaves the catalog in force; the next check retries.
  auto file = [&]() -> std::optional<CatalogFile> {
    const auto text = readFile(Config.Catalog);
    if (!text) return std::nullopt;
    auto decoded = decodeCatalog(*text);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
  }();
  if (!file) return;
  auto prepared = prepareCatalog(std::move(*file));
  if (!prepared) {
    log::error(prepared.error().message, {{"key", prepared.error().key}});
    return;
  }
  if (!storeCatalog(*DB, *prepared)) return;
  replaceCatalog(std::move(prepared->full), std::move(prepared->compact), std::move(prepared->tables),
                 std::move(prepared->entries), modified);
  broadcast(catalogUpdated());
}

}  // namespace wardmere::api
