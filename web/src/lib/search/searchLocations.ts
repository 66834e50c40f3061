import type { Loot, POI } from "../types";
import { PAUSE_EVERY, runSliced, sortPaced, type SliceOptions, type Work } from "../cooperative";
import { matchQuality } from "./matchQuality";
import { normalizeSearch } from "./normalize";
import { markTextMatches, searchIndexOf } from "./searchIndex";
import { nearestTown, splitTownSuffix } from "./towns";

export interface SearchResult {
  poi: POI;
  /** The POI's best matching loot entry, if any. */
  item: Loot | null;
  /** 4: the POI's own name, category or subtype matched; 3 to 1: an item matched (matchQuality). */
  quality: number;
}

const collator = new Intl.Collator();

/** Best first: quality, then the item's score, then the POI id. */
export function compareResults(a: SearchResult, b: SearchResult): number {
  return b.quality - a.quality || (b.item?.score ?? 0) - (a.item?.score ?? 0) || collator.compare(a.poi.id, b.poi.id);
}

/** The ordered results of a search text over a POI list, as pausable work. */
export function* searchWork(pois: readonly POI[], text: string): Work<SearchResult[]> {
  let steps = 0;
  if (text.trim() === "") {
    const all: SearchResult[] = [];
    for (const poi of pois) {
      all.push({ poi, item: null, quality: 0 });
      if (++steps === PAUSE_EVERY) {
        steps = 0;
        yield;
      }
    }
    return all;
  }

  const { itemText, town } = splitTownSuffix(text);
  const key = normalizeSearch(itemText);
  if (key === "" && town === null) return [];

  const index = yield* searchIndexOf(pois);

  // Each group keeps its best entry: higher quality, then higher score, else the first kept.
  const quality = matchQuality(itemText);
  const bestQuality = new Int8Array(index.groupCount);
  const bestEntry = new Array<Loot | undefined>(index.groupCount);
  for (const item of index.items) {
    const q = quality(item.first);
    if (q > 0) {
      for (let i = 0; i < item.groups.length; i++) {
        const group = item.groups[i];
        const entry = item.entries[i];
        const kept = bestEntry[group];
        if (kept === undefined || q > bestQuality[group] || (q === bestQuality[group] && entry.score > kept.score)) {
          bestQuality[group] = q;
          bestEntry[group] = entry;
        }
        if (++steps === PAUSE_EVERY) {
          steps = 0;
          yield;
        }
      }
    }
    if (++steps === PAUSE_EVERY) {
      steps = 0;
      yield;
    }
  }

  const textMatches = key === "" ? null : yield* markTextMatches(index, key);
  const results: SearchResult[] = [];
  const ranks: number[] = [];
  for (let p = 0; p < pois.length; p++) {
    const poi = pois[p];
    const group = index.groupOfPoi[p];
    const best = bestEntry[group];
    const textMatch = textMatches === null ? town !== null : textMatches[p] === 1;
    if ((textMatch || best !== undefined) && (town === null || nearestTown(poi) === town)) {
      results.push({ poi, item: best ?? null, quality: textMatch ? 4 : bestQuality[group] });
      ranks.push(index.idRank[p]);
    }
    if (++steps === PAUSE_EVERY) {
      steps = 0;
      yield;
    }
  }
  // The order of compareResults, with the ids' locale order read from the index.
  const order = yield* sortPaced(
    Array.from(results, (_, r) => r),
    (a, b) =>
      results[b].quality - results[a].quality ||
      (results[b].item?.score ?? 0) - (results[a].item?.score ?? 0) ||
      ranks[a] - ranks[b],
  );
  return order.map((r) => results[r]);
}

/** Searches in slices that leave the browser responsive; null when aborted. */
export function searchLocations(pois: readonly POI[], text: string, signal: AbortSignal, options?: SliceOptions): Promise<SearchResult[] | null> {
  return runSliced(searchWork(pois, text), signal, options);
}
