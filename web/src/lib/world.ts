import type { ApiRequest } from "./api";
import type { Loot, MapConfig, POI, World } from "./types";

export const INCOMPLETE_LOOT = "Map loot data is incomplete. Refresh the map or rerun Configure.";

interface CompactDocument {
  pois?: unknown;
  lootTables?: unknown;
  lootEntries?: unknown;
}

/**
 * Gives every POI its loot list. POIs that name a lootKey share one list per key, built once,
 * so that the search can treat buildings with the same room set as one group.
 */
export function expandCompactLoot(document: CompactDocument): POI[] {
  const pois = Array.isArray(document.pois) ? (document.pois as POI[]) : [];
  const tables = isRecord(document.lootTables) ? document.lootTables : {};
  const entries = Array.isArray(document.lootEntries) ? (document.lootEntries as Loot[]) : [];
  const shared = new Map<string, Loot[]>();
  return pois.map((poi) => {
    if (poi.lootKey === undefined || poi.lootKey === "") {
      return { ...poi, loot: Array.isArray(poi.loot) ? poi.loot : [] };
    }
    let list = shared.get(poi.lootKey);
    if (list === undefined) {
      list = resolveTable(tables, poi.lootKey, entries);
      shared.set(poi.lootKey, list);
    }
    return { ...poi, loot: list };
  });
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
    throw new Error("Map server sent an unreadable world");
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
  return worldFromDocument(await request("/bootstrap?compactLoot=1"));
}

/**
 * Keeps the previous map object when the new one is equal, so that the map view is not torn
 * down on every reload.
 */
export function keepUnchangedMap(next: World, previous: World | null): World {
  if (previous === null || previous.map === next.map) return next;
  return JSON.stringify(previous.map) === JSON.stringify(next.map) ? { ...next, map: previous.map } : next;
}
