import { worldToMap } from "./coords";
import type { LegendEntry, MapConfig } from "./types";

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

export interface ZoomLimits {
  minZoom: number;
  /** Highest zoom with native tiles. */
  nativeMaxZoom: number;
  /** Highest zoom of the map: two more when tiles exist, to enlarge the last ones. */
  maxZoom: number;
  defaultZoom: number;
}

export function zoomLimits(map: MapConfig): ZoomLimits {
  const nativeMaxZoom = map.maxZoom ?? 4;
  return {
    minZoom: map.minZoom ?? -3,
    nativeMaxZoom,
    maxZoom: nativeMaxZoom + (map.tileUrl ? 2 : 0),
    defaultZoom: map.defaultZoom ?? 0,
  };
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

/** The map key's rows: each kind once, in the server's order, with a colour a style can take. */
export function legendRows(map: MapConfig): { label: string; colour: string }[] {
  const seen = new Set<string>();
  const rows: { label: string; colour: string }[] = [];
  for (const entry of map.legend ?? []) {
    if (!isLegendEntry(entry) || seen.has(entry.kind)) continue;
    seen.add(entry.kind);
    rows.push({ label: entry.kind.charAt(0).toUpperCase() + entry.kind.slice(1), colour: entry.colour });
  }
  return rows;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function isLegendEntry(entry: unknown): entry is LegendEntry {
  if (entry === null || typeof entry !== "object") return false;
  const { kind, colour } = entry as Record<string, unknown>;
  return typeof kind === "string" && kind !== "" && typeof colour === "string" && /^#[0-9a-fA-F]{6}$/.test(colour);
}

export function isZoomedOut(zoom: number, defaultZoom: number): boolean {
  return zoom < defaultZoom - 0.5;
}

export interface ZoomBands {
  overview: boolean;
  towns: boolean;
  buildings: boolean;
  residences: boolean;
}

export function zoomBands(map: MapConfig, zoom: number): ZoomBands {
  const s = Math.hypot(map.scaleX, map.scaleY) * 2 ** zoom;
  return { overview: s < 0.6, towns: s < 3, buildings: s >= 3, residences: s >= 8 };
}

export interface Box {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

const BUCKET = 128;

/** Greedy label placement: a box survives unless it overlaps one that survived before it. */
export function dropOverlaps(boxes: readonly Box[]): Set<string> {
  const buckets = new Map<string, Box[]>();
  const kept = new Set<string>();
  for (const box of boxes) {
    const cells: string[] = [];
    const x0 = Math.floor(box.x / BUCKET);
    const x1 = Math.floor((box.x + box.width) / BUCKET);
    const y0 = Math.floor(box.y / BUCKET);
    const y1 = Math.floor((box.y + box.height) / BUCKET);
    let clear = true;
    for (let cx = x0; cx <= x1 && clear; cx++) {
      for (let cy = y0; cy <= y1 && clear; cy++) {
        const key = `${cx},${cy}`;
        cells.push(key);
        if ((buckets.get(key) ?? []).some((other) => overlaps(box, other))) clear = false;
      }
    }
    if (!clear) continue;
    kept.add(box.id);
    for (const key of cells) {
      const list = buckets.get(key);
      if (list === undefined) buckets.set(key, [box]);
      else list.push(box);
    }
  }
  return kept;
}

function overlaps(a: Box, b: Box): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

export interface PixelBounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface PixelGroup<T> {
  items: T[];
  /** Pixel position of the group's first item. */
  x: number;
  y: number;
}

export const CLUSTER_MARGIN = 64;

/** The bounds widened by the clustering margin: what counts as near the view. */
export function clusterArea(bounds: PixelBounds): PixelBounds {
  return {
    minX: bounds.minX - CLUSTER_MARGIN,
    minY: bounds.minY - CLUSTER_MARGIN,
    maxX: bounds.maxX + CLUSTER_MARGIN,
    maxY: bounds.maxY + CLUSTER_MARGIN,
  };
}

/**
 * Groups the items near the view by pixel grid cell. Items further than 64 pixels outside the
 * bounds (or without a finite position) are skipped; the groups come in order of their first
 * item. Positions come through two accessors so that a pass over a large catalog allocates
 * nothing per item.
 */
export function clusterByPixel<T>(
  items: readonly T[],
  pixelX: (item: T, index: number) => number,
  pixelY: (item: T, index: number) => number,
  bounds: PixelBounds,
  cell: number,
): PixelGroup<T>[] {
  const { minX, minY, maxX, maxY } = clusterArea(bounds);
  const groups = new Map<string, PixelGroup<T>>();
  for (let index = 0; index < items.length; index++) {
    const item = items[index];
    const x = pixelX(item, index);
    if (!(x >= minX && x <= maxX)) continue;
    const y = pixelY(item, index);
    if (!(y >= minY && y <= maxY)) continue;
    const key = `${Math.floor(x / cell)},${Math.floor(y / cell)}`;
    const group = groups.get(key);
    if (group === undefined) groups.set(key, { items: [item], x, y });
    else group.items.push(item);
  }
  return [...groups.values()];
}

/** Town names show only on 42's tiled map, and not below ground. */
export function townLabelsActive(map: MapConfig, floor: number, townsLayer: boolean): boolean {
  return townsLayer && !!map.tileUrl && map.build === 42 && floor >= 0;
}

/** The pixel box a town name takes: centred on the town, 32 high from 16 above it. */
export function townBox(id: string, name: string, city: boolean, x: number, y: number): Box {
  const width = name.length * (city ? 15 : 11) + 16;
  return { id, x: x - width / 2, y: y - 16, width, height: 32 };
}

const MAX_LABEL_WIDTH = 180;

/** The pixel box a building name takes beside its dot. */
export function nameBox(id: string, x: number, y: number, textWidth: number): Box {
  return { id, x: x + 9, y: y - 12, width: Math.min(textWidth, MAX_LABEL_WIDTH) + 14, height: 24 };
}

/** A death fades from full strength to 0.3 over its first day. */
export function deathOpacity(timestamp: string, now: number): number {
  const age = now - Date.parse(timestamp);
  if (!Number.isFinite(age)) return 1;
  return Math.max(0.3, Math.min(1, 1 - (age / 86_400_000) * 0.7));
}
