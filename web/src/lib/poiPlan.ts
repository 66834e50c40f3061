// Which POI markers the current view shows, grouped, labelled and kept from overlapping.
import { PAUSE_EVERY, type Work } from "./cooperative";
import { worldToMap } from "./coords";
import { dropOverlaps, nameBox } from "./labelPlacement";
import { clusterArea, clusterByPixel, type PixelBounds } from "./pixelClusters";
import type { ZoomBands } from "./zoom";
import { mapLabel, poiLabel } from "./places";
import { buildGrid, queryGrid, type SpatialGrid } from "./spatialGrid";
import type { MapConfig, POI } from "./types";

/**
 * Every POI of a list with its map position and a grid over them, worked out once per list, so
 * that a new filter (floor, categories, search matches) costs only the POIs near the view.
 */
export interface ProjectedPois {
  pois: readonly POI[];
  lat: Float64Array;
  lng: Float64Array;
  grid: SpatialGrid;
}

export function projectPois(pois: readonly POI[], map: MapConfig): ProjectedPois {
  const lat = new Float64Array(pois.length);
  const lng = new Float64Array(pois.length);
  for (let i = 0; i < pois.length; i++) {
    const point = worldToMap(pois[i], map);
    lat[i] = point.lat;
    lng[i] = point.lng;
  }
  // Cells of about 256 pixels where building zoom begins (s = 3).
  const cellSize = (256 * Math.hypot(map.scaleX, map.scaleY)) / 3;
  return { pois, lat, lng, grid: buildGrid(lat, lng, cellSize) };
}

/**
 * The indices, ascending, of the POIs that the filter shows and that lie in the pixel box at
 * this scale, with the clustering margin: the same POIs, in the same order, that grouping the
 * filtered list would keep, without looking at those far from the view.
 */
export function shownNear(projected: ProjectedPois, bounds: PixelBounds, scale: number, shows: (poi: POI, index: number) => boolean): number[] {
  const work = shownNearWork(projected, bounds, scale, shows);
  for (;;) {
    const step = work.next();
    if (step.done) return step.value;
  }
}

/** shownNear as work that pauses every PAUSE_EVERY POIs looked at. */
export function* shownNearWork(projected: ProjectedPois, bounds: PixelBounds, scale: number, shows: (poi: POI, index: number) => boolean): Work<number[]> {
  const { pois, lat, lng } = projected;
  const { minX, minY, maxX, maxY } = clusterArea(bounds);
  const nearby = queryGrid(projected.grid, -maxY / scale, -minY / scale, minX / scale, maxX / scale);
  const count = nearby === null ? pois.length : nearby.length;
  const picked: number[] = [];
  for (let k = 0; k < count; k++) {
    if (k % PAUSE_EVERY === PAUSE_EVERY - 1) yield;
    const i = nearby === null ? k : nearby[k];
    // The same arithmetic as the pixel positions handed to the planner, so the edges agree.
    const x = lng[i] * scale;
    if (!(x >= minX && x <= maxX)) continue;
    const y = -lat[i] * scale;
    if (!(y >= minY && y <= maxY)) continue;
    if (shows(pois[i], i)) picked.push(i);
  }
  return picked;
}

export interface PoiMarkerPlan {
  pois: POI[];
  /** Pixel position of the group's first POI. */
  x: number;
  y: number;
  /** Names mode: a small dot with an optional name beside it instead of a category icon. */
  names: boolean;
  /** Label of a single POI (with its floor suffix); empty for groups. */
  label: string;
  /** The name label survived overlap removal. */
  showName: boolean;
  title: string;
  tooltip: string;
}

export interface PoiPlanInput {
  pois: readonly POI[];
  /** Pixel position of a POI, given with its index in the list; NaN when it has none. */
  pixelX: (poi: POI, index: number) => number;
  pixelY: (poi: POI, index: number) => number;
  bounds: PixelBounds;
  bands: ZoomBands;
  floor: number;
  hasTiles: boolean;
  townsLayer: boolean;
  buildingNamesLayer: boolean;
  searchText: string;
  /** Width in pixels of a label in the map's label font. */
  measure: (text: string) => number;
}

const quietLabels = new Set(["Residence", "Building", "Shared Building Rooms"]);

/** Decides which POI markers the current view shows, grouped, labelled and de-overlapped. */
export function planPoiMarkers(input: PoiPlanInput): PoiMarkerPlan[] {
  const names = input.buildingNamesLayer && input.bands.buildings;
  if (input.hasTiles && input.townsLayer && input.bands.overview && input.searchText.trim() === "") return [];

  const groups = clusterByPixel(input.pois, input.pixelX, input.pixelY, input.bounds, names ? 24 : 64);
  const plans: PoiMarkerPlan[] = groups.map((group) => {
    const single = group.items.length === 1;
    const label = single ? mapLabel(group.items[0], input.floor) : "";
    return {
      pois: group.items,
      x: group.x,
      y: group.y,
      names,
      label,
      showName: false,
      title: single ? label : `${group.items.length} locations`,
      tooltip: single ? label : `${group.items.length} locations · click to explore`,
    };
  });
  if (!names) return plans;

  const candidates = plans
    .filter((plan) => plan.pois.length === 1 && (input.bands.residences || !quietLabels.has(poiLabel(plan.pois[0]))))
    .sort((a, b) => {
      const residentialA = a.pois[0].category === "Residential" ? 1 : 0;
      const residentialB = b.pois[0].category === "Residential" ? 1 : 0;
      if (residentialA !== residentialB) return residentialA - residentialB;
      const idA = a.pois[0].id;
      const idB = b.pois[0].id;
      return idA < idB ? -1 : idA > idB ? 1 : 0;
    });
  const kept = dropOverlaps(candidates.map((plan, i) => nameBox(String(i), plan.x, plan.y, input.measure(plan.label))));
  for (const index of kept) candidates[Number(index)].showName = true;
  return plans;
}
