// The orders of the location lists: by distance from a player or the view centre.
import { worldToMap } from "../coords";
import type { MapConfig, Player, Position } from "../types";
import type { SearchResult, SearchResults } from "./results";
import { describePlace } from "./towns";

export type SortMode = "best" | "map" | "player";

export const SORT_MODES: readonly [SortMode, string][] = [
  ["best", "Best loot match"],
  ["map", "Nearest map centre"],
  ["player", "Nearest player"],
];

export interface Point {
  x: number;
  y: number;
}

const collator = new Intl.Collator();

/**
 * Nearest to the point first; ties in the order of compareResults (quality, score, id), then
 * in the search order. Without a point, the results unchanged.
 */
export function sortByDistance(results: SearchResults, point: Point | null): SearchResults {
  if (point === null) return results;
  const distance = new Float64Array(results.length);
  const positions = new Int32Array(results.length);
  for (let r = 0; r < results.length; r++) {
    const poi = results.poiAt(r);
    distance[r] = (poi.x - point.x) ** 2 + (poi.y - point.y) ** 2;
    positions[r] = r;
  }
  positions.sort(
    (a, b) =>
      distance[a] - distance[b] ||
      results.qualityAt(b) - results.qualityAt(a) ||
      results.scoreAt(b) - results.scoreAt(a) ||
      collator.compare(results.poiAt(a).id, results.poiAt(b).id) ||
      a - b,
  );
  const order = new Int32Array(results.length);
  for (let r = 0; r < order.length; r++) order[r] = results.positionAt(positions[r]);
  return results.reordered(order);
}

/** Players a distance can be measured from: alive, with a known position. */
export function availablePlayers(players: readonly Player[]): Player[] {
  return players.filter((p) => p.alive && Number.isFinite(p.x) && Number.isFinite(p.y));
}

export interface Reference {
  /** Where distances are measured from; none when the chosen player is needed but unavailable. */
  point: Point | null;
  /** The chosen player, when one is chosen and available. */
  player: Player | null;
  /** Whether the results are ordered by distance from the point. */
  byDistance: boolean;
}

/** The reference point of the sort mode: the chosen player, or the view centre. */
export function referenceOf(mode: SortMode, chosen: string | null, available: readonly Player[], centre: Point | null): Reference {
  const byDistance = mode !== "best";
  if (mode === "player" || (mode === "best" && chosen !== null)) {
    const player = available.find((p) => p.id === chosen) ?? null;
    return { point: player, player, byDistance };
  }
  return { point: centre, player: null, byDistance };
}

/** How far, in tiles, a player may move before the results are ordered again from where they are. */
export const PLAYER_RESORT_TILES = 16;

/**
 * The point an order by distance is kept for: the kept one while the new one lies within the
 * tolerance of it, so that a player's every step does not sort tens of thousands of results again.
 */
export function settledPoint(kept: Point | null, next: Point | null, tolerance: number): Point | null {
  if (next === null) return null;
  if (kept !== null && (kept.x === next.x && kept.y === next.y || Math.hypot(next.x - kept.x, next.y - kept.y) <= tolerance)) return kept;
  return { x: next.x, y: next.y };
}

/** The results in the order the sort mode asks for. */
export function orderResults(results: SearchResults, reference: Reference): SearchResults {
  return reference.byDistance ? sortByDistance(results, reference.point) : results;
}

/**
 * Whom "Nearest player" measures from when nobody is chosen yet: the selected player, the
 * followed one, the signed-in user's own survivor, else the first available.
 */
export function defaultPlayer(available: readonly Player[], selected: string | null, followed: string | null, username: string | null): string | null {
  const pick =
    available.find((p) => p.id === selected) ??
    available.find((p) => p.id === followed) ??
    available.find((p) => username !== null && p.username === username) ??
    available[0];
  return pick?.id ?? null;
}

/** "1,234 tiles away": the straight line, rounded and grouped the browser's way. */
export function distanceText(from: Point, to: Point, locale?: string): string {
  const tiles = Math.round(Math.hypot(to.x - from.x, to.y - from.y));
  return `${tiles.toLocaleString(locale)} tiles away`;
}

/** The detail line of a location: distance, place and floor, and the matched item's estimate. */
export function rowText(result: SearchResult, point: Point | null, locale?: string): string {
  const distance = point === null ? "" : `${distanceText(point, result.poi, locale)} · `;
  const estimate = result.item === null ? "" : ` · Table estimate: ${result.item.level}`;
  return `${distance}${describePlace(result.poi)}${estimate}`;
}

/** The note under the sort control, saying what the distances mean. */
export function sortNote(mode: SortMode, chosen: string | null, reference: Reference): string {
  if (mode === "player" && reference.point === null) {
    return "Choose a player with an available position. Showing best matches until then.";
  }
  if (mode === "best") {
    const name = chosen === null ? "map centre" : (reference.player?.username ?? "unavailable player");
    return `Distance from ${name} in straight-line tiles. Compare the trip with the relative table estimate.`;
  }
  const from = mode === "player" ? " from the last reported player position" : " from the map centre";
  return `Straight-line tile distance${from}; floors are shown separately. Not a walking route.`;
}

export interface ViewArea {
  centre: Position;
  bounds: { south: number; north: number; west: number; east: number };
}

/** The results on the viewed floor whose map position lies within the view, in their order. */
export function visibleResults(results: SearchResults, view: ViewArea, map: MapConfig): SearchResults {
  const { south, north, west, east } = view.bounds;
  const kept = new Int32Array(results.length);
  let count = 0;
  for (let r = 0; r < results.length; r++) {
    const poi = results.poiAt(r);
    if (poi.z !== view.centre.z) continue;
    const point = worldToMap(poi, map);
    if (point.lat >= south && point.lat <= north && point.lng >= west && point.lng <= east) kept[count++] = results.positionAt(r);
  }
  return results.subset(kept.slice(0, count));
}
