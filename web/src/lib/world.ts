// The world data read from a bootstrap, and what of it a reload leaves unchanged.
import type { ApiRequest } from "./api";
import { fetchBootstrap } from "./endpoints";
import { PAUSE_EVERY, finish, type Work } from "./cooperative";
import type { Loot, MapConfig, POI, World } from "./types";
import { UNREADABLE_WORLD } from "./worldLists";

export const INCOMPLETE_LOOT = "Map loot data is incomplete. Refresh the map or rerun Configure.";

interface CompactDocument {
  pois?: unknown;
  lootTables?: unknown;
  lootEntries?: unknown;
}

/**
 * Gives every POI its loot list. POIs that name a lootKey share one list per key, built once,
 * so that the search can treat buildings with the same room set as one group. The document's
 * own POI objects are given their lists (the document is the parsed response, used only here):
 * copying 60,000 POIs would leave as many objects behind for the garbage collector.
 */
export function expandCompactLoot(document: CompactDocument): POI[] {
  const pois = Array.isArray(document.pois) ? (document.pois as POI[]) : [];
  const tables = isRecord(document.lootTables) ? document.lootTables : {};
  const entries = Array.isArray(document.lootEntries) ? (document.lootEntries as Loot[]) : [];
  const shared = new Map<string, Loot[]>();
  for (const poi of pois) {
    if (poi.lootKey === undefined || poi.lootKey === "") {
      if (!Array.isArray(poi.loot)) poi.loot = [];
      continue;
    }
    let list = shared.get(poi.lootKey);
    if (list === undefined) {
      list = resolveTable(tables, poi.lootKey, entries);
      shared.set(poi.lootKey, list);
    }
    poi.loot = list;
  }
  return pois;
}

function resolveTable(tables: Record<string, unknown>, key: string, entries: Loot[]): Loot[] {
  const indices = Object.hasOwn(tables, key) ? tables[key] : undefined;
  if (!Array.isArray(indices)) throw new Error(INCOMPLETE_LOOT);
  return indices.map((index: unknown) => {
    if (typeof index !== "number" || !Number.isInteger(index) || index < 0 || index >= entries.length) {
      throw new Error(INCOMPLETE_LOOT);
    }
    return entries[index];
  });
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function listOr<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/** Turns one bootstrap document into world data; fails when the loot tables are incomplete. */
export function worldFromDocument(document: unknown): World {
  if (!isRecord(document) || !isRecord(document.map) || !isRecord(document.server)) {
    throw new Error(UNREADABLE_WORLD);
  }
  const pois = expandCompactLoot(document);
  return {
    server: document.server as unknown as World["server"],
    user: isRecord(document.user) ? (document.user as unknown as World["user"]) : null,
    map: document.map as unknown as MapConfig,
    pois,
    players: listOr(document.players),
    deaths: listOr(document.deaths),
    safehouses: listOr(document.safehouses),
    factions: listOr(document.factions),
    markers: listOr(document.markers),
  };
}

export async function loadWorld(request: ApiRequest): Promise<World> {
  return worldFromDocument(await fetchBootstrap(request));
}

/**
 * Keeps the previous map object when the new one is equal, so that the map view is not torn
 * down on every reload.
 */
export function keepUnchangedMap(next: World, previous: World | null): World {
  if (previous === null || previous.map === next.map) return next;
  return JSON.stringify(previous.map) === JSON.stringify(next.map) ? { ...next, map: previous.map } : next;
}

/** Whether a reload's POIs are those of a list shown before it (`against`). */
export interface PoiComparison {
  against: readonly POI[];
  same: boolean;
}

/**
 * Compares a reload's POIs with the list shown, as work that pauses every PAUSE_EVERY POIs: the
 * page loads the world again whenever the live feed reopens or the catalog changes, and comparing
 * 60,000 POIs in one go held the main thread 25–50 ms while the user could be typing a search.
 */
export function* comparePoisWork(against: readonly POI[], next: readonly POI[]): Work<PoiComparison> {
  return { against, same: yield* samePois(against, next) };
}

/**
 * Keeps the previous POI list when the new one holds the same POIs, in the same order, with the
 * same loot, so that a reload does not make the map, the search index and the search start over
 * for an unchanged catalog. A comparison made against the list still shown is taken as it is;
 * without one (or when the list shown has changed since) the lists are compared now. Compares
 * every field of every POI and loot entry; anything different, or of a kind it does not know how
 * to compare, takes the new list.
 */
export function keepUnchangedPois(next: World, previous: World | null, comparison?: PoiComparison): World {
  if (previous === null || previous.pois === next.pois) return next;
  const same = comparison?.against === previous.pois ? comparison.same : finish(samePois(previous.pois, next.pois));
  return same ? { ...next, pois: previous.pois } : next;
}

function* samePois(before: readonly POI[], after: readonly POI[]): Work<boolean> {
  if (before.length !== after.length) return false;
  // Loot lists are shared by many POIs: each pair of lists is compared once.
  const sameLists = new Map<Loot[], Loot[]>();
  for (let i = 0; i < after.length; i++) {
    if (i % PAUSE_EVERY === PAUSE_EVERY - 1) yield;
    const a = before[i];
    const b = after[i];
    let fields = 0;
    for (const key in b) {
      if (!Object.hasOwn(b, key)) return false;
      fields++;
      const valueA = (a as unknown as Record<string, unknown>)[key];
      const valueB = (b as unknown as Record<string, unknown>)[key];
      if (key === "loot") {
        if (!Array.isArray(valueA) || !Array.isArray(valueB)) return false;
        if (sameLists.get(valueB) === valueA) continue;
        if (!sameLoot(valueA, valueB)) return false;
        sameLists.set(valueB, valueA);
      } else if (!sameValue(valueA, valueB)) return false;
    }
    if (fields !== ownFields(a)) return false;
  }
  return true;
}

function ownFields(value: object): number {
  let count = 0;
  for (const key in value) if (Object.hasOwn(value, key)) count++;
  return count;
}

function sameLoot(before: readonly Loot[], after: readonly Loot[]): boolean {
  if (before.length !== after.length) return false;
  for (let i = 0; i < after.length; i++) {
    const a = before[i];
    const b = after[i];
    if (a === b) continue;
    if (typeof a !== "object" || a === null || typeof b !== "object" || b === null) return false;
    let fields = 0;
    for (const key in b) {
      if (!Object.hasOwn(b, key)) return false;
      fields++;
      if (!sameValue((a as unknown as Record<string, unknown>)[key], (b as unknown as Record<string, unknown>)[key])) return false;
    }
    if (fields !== ownFields(a)) return false;
  }
  return true;
}

/** Primitives by identity (NaN equal to NaN), lists of primitives element by element. */
function sameValue(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}
