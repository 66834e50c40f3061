import type { Loot, POI } from "../types";
import { PAUSE_EVERY, sortPaced, type Work } from "./cooperative";
import { normalizeSearch } from "./normalize";

/** One (item, category) of the catalog and where it occurs. */
export interface IndexedItem {
  /** The first entry seen: the one matched against the search text. */
  first: Loot;
  /** Occurrences as parallel lists: the group number and that group's entry. */
  groups: number[];
  entries: Loot[];
}

/**
 * The loot of one POI list, matched once per distinct loot list ("group") rather than once per
 * building: POIs that share a loot list object share a group, numbered in order of first sight.
 */
export interface SearchIndex {
  /** The group number of each POI, by its position in the list. */
  groupOfPoi: Int32Array;
  groupCount: number;
  items: IndexedItem[];
  /** normalizeSearch of each POI's name, category and subtype, by position. */
  poiText: string[];
  /** Each POI's place in the locale order of the ids, by position, so that ties sort cheaply. */
  idRank: Int32Array;
}

const collator = new Intl.Collator();

const built = new WeakMap<readonly POI[], SearchIndex>();

/** The index of this POI list when it has been built. */
export function existingIndex(pois: readonly POI[]): SearchIndex | undefined {
  return built.get(pois);
}

/** Builds the index of a POI list and keeps it with the list; pauses like every search step. */
export function* buildSearchIndex(pois: readonly POI[]): Work<SearchIndex> {
  const groupOfList = new Map<readonly Loot[], number>();
  const itemsByKey = new Map<string, IndexedItem>();
  const items: IndexedItem[] = [];
  const groupOfPoi = new Int32Array(pois.length);
  const poiText = new Array<string>(pois.length);
  let steps = 0;
  for (let p = 0; p < pois.length; p++) {
    const poi = pois[p];
    poiText[p] = normalizeSearch(`${poi.name} ${poi.category} ${poi.subtype}`);
    let group = groupOfList.get(poi.loot);
    if (group === undefined) {
      group = groupOfList.size;
      groupOfList.set(poi.loot, group);
      for (const entry of poi.loot) {
        const key = `${entry.item}\u0000${entry.category}`;
        let item = itemsByKey.get(key);
        if (item === undefined) {
          item = { first: entry, groups: [], entries: [] };
          itemsByKey.set(key, item);
          items.push(item);
        }
        item.groups.push(group);
        item.entries.push(entry);
        if (++steps === PAUSE_EVERY) {
          steps = 0;
          yield;
        }
      }
    }
    groupOfPoi[p] = group;
    if (++steps === PAUSE_EVERY) {
      steps = 0;
      yield;
    }
  }
  const byId = yield* sortPaced(
    Array.from(pois, (_, p) => p),
    (a, b) => collator.compare(pois[a].id, pois[b].id),
  );
  const idRank = new Int32Array(pois.length);
  byId.forEach((p, rank) => (idRank[p] = rank));
  const index = { groupOfPoi, groupCount: groupOfList.size, items, poiText, idRank };
  built.set(pois, index);
  return index;
}
