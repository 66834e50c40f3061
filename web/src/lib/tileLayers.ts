// Which floors the map shows, and the tile layer and tile addresses of each.
import { worldToMap } from "./coords";
import type { MapConfig } from "./types";
import { zoomLimits } from "./zoom";

/** Floors whose tiles and POIs the view of one floor shows. */
export function displayedFloors(map: MapConfig, floor: number): number[] {
  const rendered = map.renderedFloors ?? [];
  if (!map.tileUrl || map.projection !== "isometric" || rendered.length === 0) return [floor];
  const shown = rendered.filter((f) => (floor >= 0 ? f >= 0 && f <= floor : f <= floor));
  return [...new Set(shown)].sort((a, b) => a - b);
}

/** The tile address template of one floor: the first "{floor}" becomes the floor number. */
export function floorTemplate(tileUrl: string, floor: number): string {
  return tileUrl.replace("{floor}", String(floor));
}

/** Fills the per-tile placeholders that remain in a floor's template. */
export function tileAddress(template: string, tile: { x: number; y: number; z: number }): string {
  return template.replace(/\{([xyz])\}/g, (_, key: "x" | "y" | "z") => String(tile[key]));
}

/** A rectangle of map coordinates as [[south, west], [north, east]]. */
export type MapRectangle = [[number, number], [number, number]];

/** The options of every floor's tile layer. */
export interface TileLayerPlan {
  tileSize: number;
  noWrap: boolean;
  /** Tiles exist from the lowest zoom up; the highest native one is shown enlarged beyond. */
  minNativeZoom: number;
  maxNativeZoom: number;
  minZoom: number;
  maxZoom: number;
  /** Where tiles exist, when the map says: no tile outside is asked for. */
  bounds?: MapRectangle;
}

/** The tile layer of one floor; null when the map lists the floors with tiles and this is none of them. */
export function tileLayerPlan(map: MapConfig, floor: number): TileLayerPlan | null {
  if (isRecord(map.tileBounds) && !Object.hasOwn(map.tileBounds, String(floor))) return null;
  const limits = zoomLimits(map);
  const plan: TileLayerPlan = {
    tileSize: 256,
    noWrap: true,
    minNativeZoom: limits.minZoom,
    maxNativeZoom: limits.nativeMaxZoom,
    minZoom: limits.minZoom,
    maxZoom: limits.maxZoom,
  };
  const covered = tiledRectangle(map, floor);
  if (covered !== null) plan.bounds = covered;
  return plan;
}

/** The map rectangle around the squares that the floor's tiles cover; null when the map names none. */
export function tiledRectangle(map: MapConfig, floor: number): MapRectangle | null {
  const edges = map.tileBounds?.[String(floor)];
  if (!Array.isArray(edges) || edges.length !== 4 || !edges.every(Number.isFinite)) return null;
  const [west, north, east, south] = edges;
  if (!(west < east && north < south)) return null;
  const corners = [
    worldToMap({ x: west, y: north }, map),
    worldToMap({ x: east, y: north }, map),
    worldToMap({ x: west, y: south }, map),
    worldToMap({ x: east, y: south }, map),
  ];
  const lats = corners.map((c) => c.lat);
  const lngs = corners.map((c) => c.lng);
  return [
    [Math.min(...lats), Math.min(...lngs)],
    [Math.max(...lats), Math.max(...lngs)],
  ];
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}
