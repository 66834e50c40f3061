/** A change the live feed makes to the world shown. */
export type WorldUpdate<W> = (world: W) => W;

/** A world load on its way: its place among the loads and among the feed's updates. */
export interface WorldLoad {
  readonly ticket: number;
  readonly from: number;
}

/**
 * Orders world loads against each other and against the live feed's updates. Loads overlap (at
 * start, on every open of the feed, after a sign-in) and finish out of turn, and the feed's
 * updates go on meanwhile: a load answered before an update the page applied first would put
 * back what the update changed (a survivor who left, one who joined), and a load answered last
 * of several would put back an older world (such as the one from before a sign-in). So a load's
 * world gets the updates since the load began applied again (they set state, so applying one
 * twice does no harm), and the world of a load older than one already taken is dropped.
 */
export class WorldLoads<W> {
  private requested = 0;
  private taken = 0;
  private open = 0;
  private logStart = 0;
  private log: WorldUpdate<W>[] = [];

  begin(): WorldLoad {
    this.open++;
    return { ticket: ++this.requested, from: this.logStart + this.log.length };
  }

  /** An update the page applies now; kept while any load is on its way. */
  updated(update: WorldUpdate<W>): void {
    if (this.open > 0) this.log.push(update);
  }

  /** The load's world with the updates since it began, or null when a later load's was taken. */
  take(load: WorldLoad, world: W): W | null {
    const current = load.ticket > this.taken;
    if (current) this.taken = load.ticket;
    const result = current ? this.log.slice(load.from - this.logStart).reduce((shown, update) => update(shown), world) : null;
    this.end();
    return result;
  }

  /** Ends a load that failed; whether to say so (no later load's world was taken). */
  failed(load: WorldLoad): boolean {
    this.end();
    return load.ticket > this.taken;
  }

  private end(): void {
    this.open--;
    if (this.open > 0) return;
    this.logStart += this.log.length;
    this.log = [];
  }
}
