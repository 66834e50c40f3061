// The town names that fit the view at towns zoom.
import L from "leaflet";
import { worldToMap } from "../lib/coords";
import { escapeHtml } from "../lib/format";
import { dropOverlaps, townBox, townLabelsActive } from "../lib/labelPlacement";
import { zoomBands } from "../lib/zoom";
import { TOWNS } from "../lib/places";
import type { MapConfig } from "../lib/types";

/** Clears the town names and draws those that fit the view at towns zoom. */
export function drawTowns(leaflet: L.Map, layer: L.LayerGroup, map: MapConfig, floor: number, townsLayer: boolean): void {
  layer.clearLayers();
  if (!townLabelsActive(map, floor, townsLayer) || !zoomBands(map, leaflet.getZoom()).towns) return;
  const view = leaflet.getBounds();
  const candidates = TOWNS.map((town, index) => {
    const point = worldToMap(town, map);
    const latLng = L.latLng(point.lat, point.lng);
    return { town, index, latLng };
  }).filter((c) => view.contains(c.latLng));
  const kept = dropOverlaps(
    candidates.map((c) => {
      const pixel = leaflet.project(c.latLng);
      return townBox(String(c.index), c.town.name, c.town.city, pixel.x, pixel.y);
    }),
  );
  for (const c of candidates) {
    if (!kept.has(String(c.index))) continue;
    const className = c.town.city ? "town-label town-label-city" : "town-label";
    const icon = L.divIcon({ className: "town-label-icon", iconSize: [0, 0], html: `<div class="${className}">${escapeHtml(c.town.name.toUpperCase())}</div>` });
    layer.addLayer(L.marker(c.latLng, { icon, interactive: false, keyboard: false }));
  }
}
