import L from "leaflet";
import { worldToMap } from "../lib/coords";
import { escapeHtml } from "../lib/format";
import { CLUSTER_MARGIN, zoomBands } from "../lib/mapLogic";
import { categoryStyle } from "../lib/places";
import { planPoiMarkers, type PoiMarkerPlan } from "../lib/poiPlan";
import { buildGrid, queryGrid, type SpatialGrid } from "../lib/spatialGrid";
import type { MapConfig, POI } from "../lib/types";
import { badgeIcon, buildingIcon } from "./icons";

/** The drawn POIs with their map positions and a grid over them, worked out once per list. */
export interface ProjectedPois {
  pois: POI[];
  lat: Float64Array;
  lng: Float64Array;
  grid: SpatialGrid;
}

export function projectPois(pois: POI[], map: MapConfig): ProjectedPois {
  const lat = new Float64Array(pois.length);
  const lng = new Float64Array(pois.length);
  pois.forEach((poi, i) => {
    const point = worldToMap(poi, map);
    lat[i] = point.lat;
    lng[i] = point.lng;
  });
  // Cells of about 256 pixels where building zoom begins (s = 3).
  const cellSize = (256 * Math.hypot(map.scaleX, map.scaleY)) / 3;
  return { pois, lat, lng, grid: buildGrid(lat, lng, cellSize) };
}

let measureContext: CanvasRenderingContext2D | null | undefined;
const measured = new Map<string, number>();

/** Width of a label in the map's label font; 8 pixels a character when text cannot be measured. */
function measureLabel(text: string): number {
  let width = measured.get(text);
  if (width !== undefined) return width;
  if (measureContext === undefined) {
    measureContext = document.createElement("canvas").getContext("2d");
    if (measureContext !== null) measureContext.font = "600 13px Arial";
  }
  width = measureContext === null ? text.length * 8 : measureContext.measureText(text).width;
  if (measured.size > 20000) measured.clear();
  measured.set(text, width);
  return width;
}

export interface PoiLayerInput {
  map: MapConfig;
  projected: ProjectedPois;
  floor: number;
  townsLayer: boolean;
  buildingNamesLayer: boolean;
  searchText: string;
  onSelect: (poi: POI) => void;
}

/** A drawn marker and the plan it stands for now (a kept marker takes the latest plan). */
interface DrawnMarker {
  marker: L.Marker;
  plan: PoiMarkerPlan;
}

interface DrawnMarkers {
  source: ProjectedPois;
  zoom: number;
  byKey: Map<string, DrawnMarker>;
}

const drawn = new WeakMap<L.LayerGroup, DrawnMarkers>();

/** What a marker shows: a marker with the same key is kept instead of drawn again. */
function markerKey(plan: PoiMarkerPlan, highlight: boolean): string {
  return `${plan.names}|${plan.showName}|${highlight}|${plan.pois.length}|${plan.pois[0].id}|${plan.label}`;
}

/**
 * Draws the markers of the current view. Markers that a pan leaves unchanged stay on the map;
 * new data or a new zoom starts from an empty layer.
 */
export function drawPois(leaflet: L.Map, layer: L.LayerGroup, input: PoiLayerInput): void {
  const zoom = leaflet.getZoom();
  let previous = drawn.get(layer);
  if (previous === undefined || previous.source !== input.projected || previous.zoom !== zoom) {
    layer.clearLayers();
    previous = { source: input.projected, zoom, byKey: new Map() };
  }
  const scale = 2 ** zoom;
  const pixels = leaflet.getPixelBounds();
  const { lat, lng } = input.projected;
  // Only the POIs filed near the view (with the clustering margin) need looking at.
  const margin = CLUSTER_MARGIN / scale;
  const indices = queryGrid(
    input.projected.grid,
    -pixels.max!.y / scale - margin,
    -pixels.min!.y / scale + margin,
    pixels.min!.x / scale - margin,
    pixels.max!.x / scale + margin,
  );
  const plans = planPoiMarkers({
    pois: indices === null ? input.projected.pois : indices.map((i) => input.projected.pois[i]),
    pixelX: indices === null ? (_poi, i) => lng[i] * scale : (_poi, k) => lng[indices[k]] * scale,
    pixelY: indices === null ? (_poi, i) => -lat[i] * scale : (_poi, k) => -lat[indices[k]] * scale,
    bounds: { minX: pixels.min!.x, minY: pixels.min!.y, maxX: pixels.max!.x, maxY: pixels.max!.y },
    bands: zoomBands(input.map, zoom),
    floor: input.floor,
    hasTiles: !!input.map.tileUrl,
    townsLayer: input.townsLayer,
    buildingNamesLayer: input.buildingNamesLayer,
    searchText: input.searchText,
    measure: measureLabel,
  });
  const highlight = input.searchText.trim() !== "";
  const byKey = new Map<string, DrawnMarker>();
  for (const plan of plans) {
    const key = markerKey(plan, highlight);
    const kept = previous.byKey.get(key);
    if (kept !== undefined) {
      kept.plan = plan;
      previous.byKey.delete(key);
      byKey.set(key, kept);
    } else {
      const entry = planMarker(leaflet, plan, highlight, input);
      layer.addLayer(entry.marker);
      byKey.set(key, entry);
    }
  }
  for (const stale of previous.byKey.values()) layer.removeLayer(stale.marker);
  drawn.set(layer, { source: input.projected, zoom, byKey });
}

function planMarker(leaflet: L.Map, plan: PoiMarkerPlan, highlight: boolean, input: PoiLayerInput): DrawnMarker {
  const first = plan.pois[0];
  const single = plan.pois.length === 1;
  const position = worldToMap(first, input.map);
  const icon =
    plan.names && single
      ? buildingIcon(plan.showName ? plan.label : null, highlight)
      : single
        ? badgeIcon(categoryStyle(first.category).colour, categoryStyle(first.category).glyph, { highlight })
        : badgeIcon(categoryStyle(first.category).colour, String(plan.pois.length), { cluster: true, highlight });
  const marker = L.marker([position.lat, position.lng], { icon, title: plan.title });
  marker.bindTooltip(escapeHtml(plan.tooltip), { direction: "top", offset: [0, -13] });
  const entry: DrawnMarker = { marker, plan };
  marker.on("click", () => (single ? input.onSelect(entry.plan.pois[0]) : openGroup(leaflet, marker, entry.plan, input)));
  return entry;
}

/** A group zooms in to its POIs, or lists them when zooming cannot separate them. */
function openGroup(leaflet: L.Map, marker: L.Marker, plan: PoiMarkerPlan, input: PoiLayerInput): void {
  const points = plan.pois.map((poi) => worldToMap(poi, input.map));
  const samePoint = points.every((p) => p.lat === points[0].lat && p.lng === points[0].lng);
  const zoom = leaflet.getZoom();
  if (zoom < leaflet.getMaxZoom() && !samePoint) {
    leaflet.fitBounds(L.latLngBounds(points.map((p) => [p.lat, p.lng])), { padding: [48, 48], maxZoom: zoom + 2 });
    return;
  }
  const list = document.createElement("div");
  list.className = "cluster-locations";
  const popup = L.popup({ closeButton: true });
  for (const poi of plan.pois) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = poi.name;
    button.addEventListener("click", () => {
      leaflet.closePopup(popup);
      input.onSelect(poi);
    });
    list.appendChild(button);
  }
  popup.setLatLng(marker.getLatLng()).setContent(list).openOn(leaflet);
}
