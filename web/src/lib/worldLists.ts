// The lists of the world that the live feed names when they change, fetched alone.
import type { ApiRequest } from "./api";
import { fetchWorldList } from "./endpoints";
import type { World } from "./types";
import type { WorldUpdate } from "./worldLoads";

/** The lists that "world.updated" names and the page fetches alone. */
export const WORLD_LISTS = ["deaths", "safehouses", "factions", "markers"] as const;
export type WorldList = (typeof WORLD_LISTS)[number];

export const UNREADABLE_WORLD = "Map server sent an unreadable world";

const isWorldList = (name: string): name is WorldList => (WORLD_LISTS as readonly string[]).includes(name);

/**
 * The lists that the data of one "world.updated" names, or null when it names anything else: the
 * catalog (whose loot comes compact only with the whole world), the end of the demo, or a change
 * this page does not know; the whole world is loaded again for those.
 */
export function changedLists(data: unknown): WorldList[] | null {
  if (data === null || typeof data !== "object" || Array.isArray(data)) return null;
  const names = Object.keys(data);
  if (names.length === 0) return null;
  const lists: WorldList[] = [];
  for (const name of names) {
    if (!isWorldList(name) || (data as Record<string, unknown>)[name] !== true) return null;
    lists.push(name);
  }
  return lists;
}

/** One list as the viewer may see it, exactly as the whole world would hold it. */
export async function fetchList(request: ApiRequest, name: WorldList): Promise<World[WorldList]> {
  const list = await fetchWorldList(request, name);
  if (!Array.isArray(list)) throw new Error(UNREADABLE_WORLD);
  return list as World[WorldList];
}

/** Puts a list fetched alone in place of the one shown. */
export function listUpdate(name: WorldList, list: World[WorldList]): WorldUpdate<World> {
  return (world) => ({ ...world, [name]: list });
}
