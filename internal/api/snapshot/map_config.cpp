/*
 * Writes the map object key by key straight from the configuration, taking the build number from
 * the server section and everything else from the map section.
 */
#include "internal/api/snapshot/map_config.hpp"

namespace wardmere::api::snapshot {

void mapConfig(JsonWriter& writer, const config::Config& config) {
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
  // An unset floor list is written as null, while one that is set but empty gives an empty array,
  // so clients can tell the two apart.
  if (map.RenderedFloors) {
    writer.beginArray();
    for (const std::int64_t floor : *map.RenderedFloors) writer.integer(floor);
    writer.endArray();
  } else {
    writer.null();
  }
  writer.key("scaleX").number(map.ScaleX);
  writer.key("scaleY").number(map.ScaleY);
  writer.key("tileUrl").string(map.TileURL);
  writer.endObject();
}

}  // namespace wardmere::api::snapshot
