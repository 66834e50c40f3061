// The positions of a catalog file's places, for the simulated players to walk between.
#include "cmd/simulate/catalog_places.hpp"

#include "internal/api/models/models.hpp"
#include "internal/catalog/read.hpp"
#include "internal/common/read_file.hpp"

namespace wardmere::simulate {
namespace {

// Far beyond any real map's catalog.
constexpr std::size_t catalogLimit = 512u << 20;

}  // namespace

Result<std::vector<Point>> catalogPlaces(const std::string& path) {
  auto text = fs::readFile(path, catalogLimit);
  if (!text) return fail(Error::wrap("catalog", text.error()));
  auto catalog = catalog::decodeCatalog(*text);
  if (!catalog) return fail(Error::wrap("catalog " + path, catalog.error()));
  std::vector<Point> places;
  places.reserve(catalog->pois.size());
  for (const auto& poi : catalog->pois) {
    if (api::validCoord(poi.X, poi.Y, 0)) places.push_back({poi.X, poi.Y});
  }
  if (places.empty()) return fail("catalog " + path + ": no places to walk between");
  return places;
}

}  // namespace wardmere::simulate
