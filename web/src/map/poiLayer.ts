// The POI markers of the view: badges, groups and building names.
import L from "leaflet";
import { worldToMap } from "../lib/coords";
import { escapeHtml } from "../lib/format";
import { zoomBands } from "../lib/zoom";
import { categoryStyle } from "../lib/places";
import { planPoiMarkers, shownNearWork, type PoiMarkerPlan, type ProjectedPois } from "../lib/poiPlan";
import type { Work } from "../lib/cooperative";
import type { MapConfig, POI } from "../lib/types";
import { FlatMarker } from "./flatMarker";
import { badgeIcon, buildingIcon, type ContentIcon } from "./icons";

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
  /** Which POIs of the list are drawn (given with their position): floor, categories and search matches. */
  shows: (poi: POI, index: number) => boolean;
  floor: number;
  townsLayer: boolean;
  buildingNamesLayer: boolean;
  searchText: string;
  onSelect: (poi: POI) => void;
}

/** A drawn marker, the plan it stands for now (a kept marker takes the latest plan) and its look. */
interface DrawnMarker {
  marker: FlatMarker;
  plan: PoiMarkerPlan;
  look: string;
}

/** The markers on a layer, by key, and the POI list and zoom they were planned for. */
interface DrawnMarkers {
  source: ProjectedPois;
  zoom: number;
  byKey: Map<string, DrawnMarker>;
}

const drawn = new WeakMap<L.LayerGroup, DrawnMarkers>();

/** Where a marker stands and which kind of icon it has: a marker with the same key is reused. */
function markerKey(plan: PoiMarkerPlan): string {
  return `${plan.names}|${plan.pois.length === 1}|${plan.pois[0].id}`;
}

/** Everything else a marker shows: a reused marker whose look differs takes the new content. */
function markerLook(plan: PoiMarkerPlan, highlight: boolean): string {
  return `${plan.showName}|${highlight}|${plan.pois.length}|${plan.label}`;
}

/**
 * Draws the markers of the current view, as work that pauses after each marker: a new match set
 * changes most of the markers in view, more than one task should hold. A marker standing for the
 * same group as before (its first POI, single or not, names mode or not) stays on the map after
 * a pan or a new filter and is given new content only when what it shows has changed; a new POI
 * list or a new zoom starts from an empty layer. Stopped half way, the layer keeps every marker
 * it holds, each with the content and click target it shows, for the next redraw to take up.
 * Gives the number of markers drawn.
 */
export function* drawPois(leaflet: L.Map, layer: L.LayerGroup, input: PoiLayerInput): Work<number> {
  const zoom = leaflet.getZoom();
  let onLayer = drawn.get(layer);
  if (onLayer === undefined || onLayer.source !== input.projected || onLayer.zoom !== zoom) {
    layer.clearLayers();
    onLayer = { source: input.projected, zoom, byKey: new Map() };
    drawn.set(layer, onLayer);
  }
  const scale = 2 ** zoom;
  const pixels = leaflet.getPixelBounds();
  const bounds = { minX: pixels.min!.x, minY: pixels.min!.y, maxX: pixels.max!.x, maxY: pixels.max!.y };
  const { pois, lat, lng } = input.projected;
  // Filtering the POIs near the view and grouping them are slices of their own: a new match set
  // changes the filter for thousands of POIs near the view.
  const picked = yield* shownNearWork(input.projected, bounds, scale, input.shows);
  yield;
  const plans = planPoiMarkers({
    pois: picked.map((i) => pois[i]),
    pixelX: (_poi, k) => lng[picked[k]] * scale,
    pixelY: (_poi, k) => -lat[picked[k]] * scale,
    bounds,
    bands: zoomBands(input.map, zoom),
    floor: input.floor,
    hasTiles: !!input.map.tileUrl,
    townsLayer: input.townsLayer,
    buildingNamesLayer: input.buildingNamesLayer,
    searchText: input.searchText,
    measure: measureLabel,
  });
  const highlight = input.searchText.trim() !== "";
  const wanted = new Set<DrawnMarker>();
  for (const plan of plans) {
    const key = markerKey(plan);
    const look = markerLook(plan, highlight);
    let entry = onLayer.byKey.get(key);
    if (entry !== undefined) {
      if (entry.look !== look) restyle(entry.marker, plan, highlight);
      entry.plan = plan;
      entry.look = look;
    } else {
      entry = planMarker(leaflet, plan, look, highlight, input);
      layer.addLayer(entry.marker);
      onLayer.byKey.set(key, entry);
    }
    wanted.add(entry);
    yield;
  }
  for (const [key, entry] of onLayer.byKey) {
    if (wanted.has(entry)) continue;
    layer.removeLayer(entry.marker);
    onLayer.byKey.delete(key);
  }
  return plans.length;
}

function iconOf(plan: PoiMarkerPlan, highlight: boolean): ContentIcon {
  const first = plan.pois[0];
  const style = categoryStyle(first.category);
  if (plan.pois.length > 1) return badgeIcon(style.colour, { count: plan.pois.length }, { highlight });
  if (plan.names) return buildingIcon(plan.showName ? plan.label : null, highlight);
  return badgeIcon(style.colour, { shape: style.icon }, { highlight });
}

/** New content, title and tooltip for a drawn marker; its element, position and handlers stay. */
function restyle(marker: FlatMarker, plan: PoiMarkerPlan, highlight: boolean): void {
  const icon = iconOf(plan, highlight);
  marker.options.icon = icon;
  marker.options.title = plan.title;
  const element = marker.getElement();
  if (element !== undefined) {
    icon.fill(element);
    // As a new marker would have it: no title attribute for an empty title.
    if (plan.title !== "") element.title = plan.title;
    else element.removeAttribute("title");
  }
  marker.setTooltipContent(escapeHtml(plan.tooltip));
  marker.setLabel(plan.tooltip);
}

function planMarker(leaflet: L.Map, plan: PoiMarkerPlan, look: string, highlight: boolean, input: PoiLayerInput): DrawnMarker {
  const position = worldToMap(plan.pois[0], input.map);
  const marker = new FlatMarker([position.lat, position.lng], { icon: iconOf(plan, highlight), title: plan.title, label: plan.tooltip });
  marker.bindTooltip(escapeHtml(plan.tooltip), { direction: "top", offset: [0, -13] });
  const entry: DrawnMarker = { marker, plan, look };
  marker.on("click", () => (entry.plan.pois.length === 1 ? input.onSelect(entry.plan.pois[0]) : openGroup(leaflet, marker, entry.plan, input)));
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
