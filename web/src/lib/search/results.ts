// A search's results and the POIs the map draws while it is on.
import type { Loot, POI } from "../types";

export interface SearchResult {
  poi: POI;
  /** The POI's best matching loot entry, if any. */
  item: Loot | null;
  /** 4: the POI's own name, category or subtype matched; 3 to 1: an item matched (matchQuality). */
  quality: number;
}

/** The POIs the map draws: by position in the list, non-zero for a POI drawn. */
export interface MatchedPois {
  list: readonly POI[];
  mask: Uint8Array;
}

/**
 * Whether a POI of a list, given with its position, is among the matches: read from the mask
 * when the matches belong to that same list, else (a newer list, its own search still running)
 * by id. None without matches.
 */
export function matchTest(matched: MatchedPois | null, pois: readonly POI[]): ((poi: POI, index: number) => boolean) | null {
  if (matched === null) return null;
  const { list, mask } = matched;
  if (list === pois) return (_poi, index) => mask[index] !== 0;
  const ids = new Set<string>();
  for (let p = 0; p < list.length; p++) if (mask[p] !== 0) ids.add(list[p].id);
  return (poi) => ids.has(poi.id);
}

/**
 * The results of one search, held as typed arrays over the POI list rather than as an object
 * per result: a search over 60,000 POIs then leaves a handful of arrays behind instead of tens
 * of thousands of young objects for the garbage collector to copy while the map redraws.
 * Result objects are made on demand, for the rows a list shows.
 */
export class SearchResults {
  private memberMask: Uint8Array | null;
  private anyItem: boolean | undefined;

  /**
   * @param pois the POI list searched
   * @param order positions in `pois`, in result order
   * @param quality by position in `pois`: each result's quality (none: 0 for all)
   * @param groupOfPoi by position in `pois`: where `entries` holds the POI's matched entry
   * @param entries the matched entries (none: no result has one)
   * @param members by position in `pois`: 1 for a POI among the results (none: worked out
   *   from the order when asked for)
   */
  constructor(
    readonly pois: readonly POI[],
    readonly order: Int32Array,
    private readonly quality: Uint8Array | null,
    private readonly groupOfPoi: Int32Array | null,
    private readonly entries: readonly (Loot | undefined)[] | null,
    members: Uint8Array | null = null,
  ) {
    this.memberMask = members;
  }

  /** Results from a list of result objects, in that order (tests, small lists). */
  static of(results: readonly SearchResult[]): SearchResults {
    const pois = results.map((r) => r.poi);
    const order = Int32Array.from(pois, (_, p) => p);
    const quality = Uint8Array.from(results, (r) => r.quality);
    return new SearchResults(pois, order, quality, order, results.map((r) => r.item ?? undefined));
  }

  /** Every POI of the list, in list order, with no item and quality 0: a blank search. */
  static everyPoi(pois: readonly POI[]): SearchResults {
    const order = new Int32Array(pois.length);
    for (let p = 0; p < order.length; p++) order[p] = p;
    return new SearchResults(pois, order, null, null, null);
  }

  get length(): number {
    return this.order.length;
  }

  /** The position in the POI list of the result at r. */
  positionAt(r: number): number {
    return this.order[r];
  }

  poiAt(r: number): POI {
    return this.pois[this.order[r]];
  }

  itemAt(r: number): Loot | null {
    return this.itemOfPosition(this.order[r]);
  }

  qualityAt(r: number): number {
    return this.quality === null ? 0 : this.quality[this.order[r]];
  }

  /** The score the best-match order compares: the item's, 0 without one. */
  scoreAt(r: number): number {
    return this.itemAt(r)?.score ?? 0;
  }

  at(r: number): SearchResult {
    return { poi: this.poiAt(r), item: this.itemAt(r), quality: this.qualityAt(r) };
  }

  /** Result objects for a stretch of the order, like Array.slice. */
  slice(start = 0, end = this.length): SearchResult[] {
    const from = Math.max(0, Math.min(start, this.length));
    const to = Math.max(from, Math.min(end, this.length));
    const rows: SearchResult[] = [];
    for (let r = from; r < to; r++) rows.push(this.at(r));
    return rows;
  }

  /** Whether any result has a matched item. */
  get hasItem(): boolean {
    if (this.anyItem === undefined) {
      this.anyItem = false;
      if (this.entries !== null) {
        for (let r = 0; r < this.order.length && !this.anyItem; r++) this.anyItem = this.itemAt(r) !== null;
      }
    }
    return this.anyItem;
  }

  /** By position in the POI list: non-zero for a POI among the results, 0 for one not. */
  get members(): Uint8Array {
    if (this.memberMask === null) {
      const mask = new Uint8Array(this.pois.length);
      for (let r = 0; r < this.order.length; r++) mask[this.order[r]] = 1;
      this.memberMask = mask;
    }
    return this.memberMask;
  }

  /** The same results in another order (a permutation of this one's positions). */
  reordered(order: Int32Array): SearchResults {
    return new SearchResults(this.pois, order, this.quality, this.groupOfPoi, this.entries, this.memberMask);
  }

  /** Some of these results, in the order given. */
  subset(order: Int32Array): SearchResults {
    return new SearchResults(this.pois, order, this.quality, this.groupOfPoi, this.entries);
  }

  private itemOfPosition(p: number): Loot | null {
    if (this.entries === null) return null;
    const entry = this.entries[this.groupOfPoi === null ? p : this.groupOfPoi[p]];
    return entry ?? null;
  }
}
