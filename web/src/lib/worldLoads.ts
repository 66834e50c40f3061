// Whole-world and single-list loads in flight, so that a late answer never undoes a newer one.
/** A change the live feed makes to the world shown. */
export type WorldUpdate<W> = (world: W) => W;

/** A whole world load on its way: its place among the fetches and among the updates applied. */
export interface WorldLoad {
  readonly ticket: number;
  readonly from: number;
}

/** A fetch of one part of the world (one list) on its way. */
export interface PartLoad {
  readonly ticket: number;
  readonly part: string;
}

interface Logged<W> {
  update: WorldUpdate<W>;
  /** The fetch that brought it; none for the feed's own updates. */
  ticket?: number;
}

/**
 * Orders world loads and fetches of single lists against each other and against the live feed's
 * updates. They overlap (a death while the world loads after a sign-in) and finish out of turn,
 * and the feed's updates go on meanwhile: a load answered before an update the page applied first
 * would put back what the update changed (a survivor who left, a list fetched again), and a load
 * answered last of several would put back an older world. So a load's world gets again the feed's
 * updates since the load began and the lists fetched since then (they set state, so applying one
 * twice does no harm). Fetches are taken in the order they began: the answer to a fetch older
 * than one already taken for the same part, or than a whole load taken, is dropped.
 */
export class WorldLoads<W> {
  private requested = 0;
  private takenWhole = 0;
  private readonly takenParts = new Map<string, number>();
  private open = 0;
  private logStart = 0;
  private log: Logged<W>[] = [];

  begin(): WorldLoad {
    this.open++;
    return { ticket: ++this.requested, from: this.logStart + this.log.length };
  }

  beginPart(part: string): PartLoad {
    return { ticket: ++this.requested, part };
  }

  /** An update the page applies now; kept while any whole load is on its way. */
  updated(update: WorldUpdate<W>): void {
    if (this.open > 0) this.log.push({ update });
  }

  /** The load's world with the updates since it began, or null when a later load's was taken. */
  take(load: WorldLoad, world: W): W | null {
    const current = load.ticket > this.takenWhole;
    if (current) this.takenWhole = load.ticket;
    const result = current
      ? this.log
          .slice(load.from - this.logStart)
          .filter((entry) => entry.ticket === undefined || entry.ticket > load.ticket)
          .reduce((shown, entry) => entry.update(shown), world)
      : null;
    this.end();
    return result;
  }

  /** Whether the answer of a part's fetch is to be applied; if so, it is kept for loads on their way. */
  takePart(load: PartLoad, update: WorldUpdate<W>): boolean {
    if (!this.partIsCurrent(load)) return false;
    this.takenParts.set(load.part, load.ticket);
    if (this.open > 0) this.log.push({ update, ticket: load.ticket });
    return true;
  }

  /** Ends a load that failed; whether to say so (no later load's world was taken). */
  failed(load: WorldLoad): boolean {
    this.end();
    return load.ticket > this.takenWhole;
  }

  /** Whether to say that a part's fetch failed (no later fetch of it was taken). */
  partFailed(load: PartLoad): boolean {
    return this.partIsCurrent(load);
  }

  private partIsCurrent(load: PartLoad): boolean {
    return load.ticket > this.takenWhole && load.ticket > (this.takenParts.get(load.part) ?? 0);
  }

  private end(): void {
    this.open--;
    if (this.open > 0) return;
    this.logStart += this.log.length;
    this.log = [];
  }
}
