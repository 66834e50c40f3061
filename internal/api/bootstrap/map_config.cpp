// The map configuration object clients draw with.
#include "internal/api/bootstrap/map_config.hpp"

#include <algorithm>
#include <map>
#include <string>

namespace wardmere::api::bootstrap {

namespace {

// Writes one JSON object from either of two sources: the configured values when there is no base
// map, otherwise the manifest of the render. Keys come out in the order of the calls, so both
// writers keep their lines sorted by key, and a new key has to go in at its sorted place. Lists of
// floors pass through one helper that writes any range of integers as an array.
void integers(JsonWriter& writer, const auto& values) {
  writer.beginArray();
  for (const std::int64_t value : values) writer.integer(value);
  writer.endArray();
}

void configured(JsonWriter& writer, const config::Config& config) {
  const config::MapConfig& map = config.Map;
  writer.beginObject();
  writer.key("build").integer(config.Server.Build);
  writer.key("cellSize").integer(map.CellSize);
  writer.key("centerX").number(map.CenterX);
  writer.key("centerY").number(map.CenterY);
  writer.key("defaultZoom").integer(map.DefaultZoom);
  writer.key("floorHeight").number(map.FloorHeight);
  writer.key("maxZoom").integer(map.MaxZoom);
  writer.key("minZoom").integer(map.MinZoom);
  writer.key("originX").number(map.OriginX);
  writer.key("originY").number(map.OriginY);
  writer.key("projection").string(map.Projection);
  writer.key("renderedFloors");
  // Unset floors are written as null and an empty list as [], so a client can tell the two apart.
  if (map.RenderedFloors) {
    integers(writer, *map.RenderedFloors);
  } else {
    writer.null();
  }
  writer.key("scaleX").number(map.ScaleX);
  writer.key("scaleY").number(map.ScaleY);
  writer.key("tileUrl").string(map.TileURL);
  writer.endObject();
}

void rectangle(JsonWriter& writer, const world::TileBounds& bounds) {
  writer.beginArray().integer(bounds.MinX).integer(bounds.MinY).integer(bounds.MaxX).integer(bounds.MaxY).endArray();
}

// The build and the wished start zoom still come from the configuration; origin 0 and scale 1 are
// fixed here, whatever is configured.
void rendered(JsonWriter& writer, const config::Config& config, const BaseMap& base) {
  const world::TilesManifest& manifest = base.manifest;
  const world::TileBounds& all = manifest.Bounds;
  writer.beginObject();
  writer.key("build").integer(config.Server.Build);
  writer.key("cellSize").integer(manifest.CellSize);
  // The cast comes before the division, so an odd sum keeps its half: edges 3 and 10 give 6.5, not
  // 6.
  writer.key("centerX").number(static_cast<double>(all.MinX + all.MaxX) / 2);
  writer.key("centerY").number(static_cast<double>(all.MinY + all.MaxY) / 2);
  // The operator's start zoom where the render has it.
  writer.key("defaultZoom").integer(std::clamp(config.Map.DefaultZoom, manifest.MinZoom, manifest.MaxZoom));
  writer.key("floorHeight").number(0);
  writer.key("legend").beginArray();
  for (const world::LegendEntry& entry : manifest.Legend) {
    writer.beginObject().key("kind").string(entry.Kind).key("colour").string(entry.Colour).endObject();
  }
  writer.endArray();
  writer.key("maxZoom").integer(manifest.MaxZoom);
  writer.key("minZoom").integer(manifest.MinZoom);
  writer.key("originX").number(0);
  writer.key("originY").number(0);
  writer.key("projection").string("orthographic");
  writer.key("renderedFloors");
  integers(writer, manifest.Floors);
  writer.key("scaleX").number(1);
  writer.key("scaleY").number(1);
  // Floor numbers as texts, in ascending byte order as every object built from a map.
  std::map<std::string, const world::TileBounds*> floors;
  // As texts, floors -1, 0, 2 and 10 come out as -1, 0, 10, 2. The pointers refer to the entries
  // of the base map itself, since the loop binds by reference, and stay valid while it does.
  for (const auto& [floor, bounds] : base.floorBounds) floors.emplace(std::to_string(floor), &bounds);
  writer.key("tileBounds").beginObject();
  for (const auto& [floor, bounds] : floors) {
    writer.key(floor);
    rectangle(writer, *bounds);
  }
  writer.endObject();
  // The braces are sent as they stand, for the client to fill in. The version in the query gives
  // another render another address, so tiles cached from the earlier one are not reused.
  writer.key("tileUrl").string("/tiles/{floor}/{z}/{x}/{y}.png?v=" + base.version);
  writer.endObject();
}

}  // namespace

void mapConfig(JsonWriter& writer, const config::Config& config, const BaseMap* baseMap) {
  if (baseMap != nullptr) {
    rendered(writer, config, *baseMap);
  } else {
    configured(writer, config);
  }
}

}  // namespace wardmere::api::bootstrap
