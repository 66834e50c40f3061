import { worldToMap } from "../coords";
import type { MapConfig, Player, Position } from "../types";
import type { SearchResult } from "./searchLocations";
import { compareResults } from "./searchLocations";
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

/** Nearest to the point first; ties keep the search order. Without a point, the list unchanged. */
export function sortByDistance(results: readonly SearchResult[], point: Point | null): readonly SearchResult[] {
  if (point === null) return results;
  const distance = (r: SearchResult) => (r.poi.x - point.x) ** 2 + (r.poi.y - point.y) ** 2;
  return results
    .map((result) => ({ result, distance: distance(result) }))
    .sort((a, b) => a.distance - b.distance || compareResults(a.result, b.result))
    .map((entry) => entry.result);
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

/** The results in the order the sort mode asks for. */
export function orderResults(results: readonly SearchResult[], reference: Reference): readonly SearchResult[] {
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

/** The results on the viewed floor whose map position lies within the view. */
export function visibleResults(results: readonly SearchResult[], view: ViewArea, map: MapConfig): SearchResult[] {
  const { south, north, west, east } = view.bounds;
  return results.filter((result) => {
    if (result.poi.z !== view.centre.z) return false;
    const point = worldToMap(result.poi, map);
    return point.lat >= south && point.lat <= north && point.lng >= west && point.lng <= east;
  });
}
