// The index of a POI list's items that location searches run over, built once per list.
import type { Loot, POI } from "../types";
import { backgroundTurn, PAUSE_EVERY, runSliced, sortIntsPaced, type Work } from "../cooperative";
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
  /**
   * normalizeSearch of each POI's name, category and subtype, TEXT_CHUNK POIs to a string and
   * separated by line breaks: a few hundred large strings instead of one per POI keep the
   * garbage collector's copying small while a first search builds the index.
   */
  textChunks: string[];
  /** Where each POI's text begins in its chunk, by position. */
  textStart: Int32Array;
  /** Each POI's place in the locale order of the ids, by position, so that ties sort cheaply. */
  idRank: Int32Array;
}

const collator = new Intl.Collator();

export const TEXT_CHUNK = 256;

/** The build of one list's index: its work, stepped by whoever needs the index, and the result. */
interface IndexBuild {
  work: Work<SearchIndex>;
  index?: SearchIndex;
}

const builds = new WeakMap<readonly POI[], IndexBuild>();

/** The index of this POI list when it has been built. */
export function existingIndex(pois: readonly POI[]): SearchIndex | undefined {
  return builds.get(pois)?.index;
}

/**
 * The index of a POI list, built once and kept with the list. Everyone who asks (a search, the
 * build ahead of the first search) steps the same build, so work done before an abort is kept
 * and taken up again by the next asker.
 */
export function* searchIndexOf(pois: readonly POI[]): Work<SearchIndex> {
  let build = builds.get(pois);
  if (build === undefined) {
    build = { work: buildSearchIndex(pois) };
    builds.set(pois, build);
  }
  while (build.index === undefined) {
    const step = build.work.next();
    if (step.done) build.index = step.value;
    else yield;
  }
  return build.index;
}

/**
 * Builds the index of a new POI list in slices that run after everything else the browser has
 * to do, so that the first search finds it ready instead of building it while the user waits.
 */
export async function prepareSearchIndex(pois: readonly POI[], signal: AbortSignal): Promise<void> {
  await backgroundTurn();
  await runSliced(searchIndexOf(pois), signal, { pause: backgroundTurn });
}

/** Builds the index of a POI list; pauses like every search step. */
function* buildSearchIndex(pois: readonly POI[]): Work<SearchIndex> {
  const groupOfList = new Map<readonly Loot[], number>();
  const itemsByKey = new Map<string, IndexedItem>();
  const items: IndexedItem[] = [];
  const groupOfPoi = new Int32Array(pois.length);
  const textChunks: string[] = [];
  const textStart = new Int32Array(pois.length);
  let chunk: string[] = [];
  let offset = 0;
  let steps = 0;
  for (let p = 0; p < pois.length; p++) {
    const poi = pois[p];
    const text = normalizeSearch(`${poi.name} ${poi.category} ${poi.subtype}`);
    textStart[p] = offset;
    offset += text.length + 1;
    chunk.push(text);
    if (chunk.length === TEXT_CHUNK || p === pois.length - 1) {
      textChunks.push(chunk.join("\n"));
      chunk = [];
      offset = 0;
    }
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
  const byId = new Int32Array(pois.length);
  for (let p = 0; p < byId.length; p++) byId[p] = p;
  yield* sortIntsPaced(byId, (a, b) => collator.compare(pois[a].id, pois[b].id));
  const idRank = new Int32Array(pois.length);
  for (let rank = 0; rank < byId.length; rank++) idRank[byId[rank]] = rank;
  return { groupOfPoi, groupCount: groupOfList.size, items, textChunks, textStart, idRank };
}

/** Marks, by position, the POIs whose text contains the key (not empty); pauses after each chunk. */
export function* markTextMatches(index: SearchIndex, key: string): Work<Uint8Array> {
  const { textChunks, textStart } = index;
  const found = new Uint8Array(textStart.length);
  for (let c = 0; c < textChunks.length; c++) {
    const chunk = textChunks[c];
    const end = Math.min((c + 1) * TEXT_CHUNK, found.length);
    let p = c * TEXT_CHUNK;
    // A key of letters and digits never spans a line break, so each hit lies inside one text.
    for (let at = chunk.indexOf(key); at >= 0; ) {
      while (p + 1 < end && textStart[p + 1] <= at) p++;
      found[p] = 1;
      if (p + 1 === end) break;
      at = chunk.indexOf(key, textStart[p + 1]);
    }
    yield;
  }
  return found;
}
