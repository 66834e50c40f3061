// Location search over the index in slices, best matches first.
import type { Loot, POI } from "../types";
import { PAUSE_EVERY, runSliced, sortIntsPaced, type SliceOptions, type Work } from "../cooperative";
import { matchQuality } from "./matchQuality";
import { normalizeSearch } from "./normalize";
import { SearchResults, type SearchResult } from "./results";
import { markTextMatches, searchIndexOf } from "./searchIndex";
import { nearestTown, splitTownSuffix } from "./towns";

export type { SearchResult } from "./results";

const collator = new Intl.Collator();

/** Best first: quality, then the item's score, then the POI id. */
export function compareResults(a: SearchResult, b: SearchResult): number {
  return b.quality - a.quality || (b.item?.score ?? 0) - (a.item?.score ?? 0) || collator.compare(a.poi.id, b.poi.id);
}

/**
 * The ordered results of a search text over a POI list, as pausable work. The results are
 * typed arrays over the list (see SearchResults): in the order of compareResults, with the
 * ids' locale order read from the index.
 */
export function* searchWork(pois: readonly POI[], text: string): Work<SearchResults> {
  let steps = 0;
  if (text.trim() === "") return SearchResults.everyPoi(pois);

  const { itemText, town } = splitTownSuffix(text);
  const key = normalizeSearch(itemText);
  if (key === "" && town === null) return new SearchResults(pois, new Int32Array(0), null, null, null);

  const index = yield* searchIndexOf(pois);

  // Each group keeps its best entry: higher quality, then higher score, else the first kept.
  const quality = matchQuality(itemText);
  const bestQuality = new Uint8Array(index.groupCount);
  const bestEntry = new Array<Loot | undefined>(index.groupCount).fill(undefined);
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
  const bestScore = new Float64Array(index.groupCount);
  for (let g = 0; g < bestEntry.length; g++) bestScore[g] = bestEntry[g]?.score ?? 0;

  const textMatches = key === "" ? null : yield* markTextMatches(index, key);
  // By position: the quality of a POI that matched, 0 for one that did not. Every match has a
  // quality of at least 1, so this is also the mask of the matched POIs.
  const matched = new Uint8Array(pois.length);
  const { groupOfPoi, idRank } = index;
  let count = 0;
  for (let p = 0; p < pois.length; p++) {
    const group = groupOfPoi[p];
    const textMatch = textMatches === null ? town !== null : textMatches[p] === 1;
    if ((textMatch || bestEntry[group] !== undefined) && (town === null || nearestTown(pois[p]) === town)) {
      matched[p] = textMatch ? 4 : bestQuality[group];
      count++;
    }
    if (++steps === PAUSE_EVERY) {
      steps = 0;
      yield;
    }
  }
  const order = new Int32Array(count);
  for (let p = 0, r = 0; r < count; p++) if (matched[p] !== 0) order[r++] = p;
  // compareResults, read from the arrays: ranks are unique, so the order is total.
  yield* sortIntsPaced(
    order,
    (a, b) => matched[b] - matched[a] || bestScore[groupOfPoi[b]] - bestScore[groupOfPoi[a]] || idRank[a] - idRank[b],
  );
  return new SearchResults(pois, order, matched, groupOfPoi, bestEntry, matched);
}

/** Searches in slices that leave the browser responsive; null when aborted. */
export function searchLocations(pois: readonly POI[], text: string, signal: AbortSignal, options?: SliceOptions): Promise<SearchResults | null> {
  return runSliced(searchWork(pois, text), signal, options);
}
