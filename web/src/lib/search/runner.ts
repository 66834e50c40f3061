// Runs the location search after a pause in typing, one at a time, the latest text winning.
import type { POI } from "../types";
import type { SearchResults } from "./results";
import { searchLocations } from "./searchLocations";

export const SEARCH_DELAY_MS = 120;

export interface CompletedSearch {
  list: readonly POI[];
  text: string;
  /** The results; their member mask tells the map which POIs to draw. */
  results: SearchResults;
}

export type Search = (list: readonly POI[], text: string, signal: AbortSignal) => Promise<SearchResults | null>;

/** Whether the shown results belong to another list or text than the one asked for now. */
export function isPending(completed: CompletedSearch | null, list: readonly POI[], text: string): boolean {
  return completed === null || completed.list !== list || completed.text !== text;
}

/**
 * Runs one location search at a time for the latest (list, text): after a short pause while
 * typing, at once for a blank text. A newer request aborts the waiting or running search; the
 * last completed search stays on offer until a newer one completes.
 */
export class SearchRunner {
  private completedSearch: CompletedSearch | null = null;
  private requested: { list: readonly POI[]; text: string } | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private running: AbortController | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly search: Search = searchLocations) {}

  get completed(): CompletedSearch | null {
    return this.completedSearch;
  }

  get pending(): boolean {
    return this.requested !== null && isPending(this.completedSearch, this.requested.list, this.requested.text);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  request(list: readonly POI[], text: string): void {
    if (this.requested !== null && this.requested.list === list && this.requested.text === text) return;
    this.cancel();
    this.requested = { list, text };
    if (!isPending(this.completedSearch, list, text)) return;
    if (text.trim() === "") this.start(list, text);
    else this.timer = setTimeout(() => this.start(list, text), SEARCH_DELAY_MS);
  }

  /** Stops whatever waits or runs; the completed search stays. */
  cancel(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.running?.abort();
    this.running = null;
  }

  private start(list: readonly POI[], text: string): void {
    this.timer = undefined;
    const controller = new AbortController();
    this.running = controller;
    void (async () => {
      const results = await this.search(list, text, controller.signal);
      if (controller.signal.aborted || results === null) return;
      this.running = null;
      this.completedSearch = { list, text, results };
      for (const listener of this.listeners) listener();
    })();
  }
}
