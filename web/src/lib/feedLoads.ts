/** The longest the page's first world load waits for the live feed to open. */
export const OPENING_WAIT_MS = 1000;

export interface FeedLoadsOptions {
  load: () => void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

/**
 * When the world is loaded around the live feed. Every open of the feed loads it, so that
 * nothing raised while the feed was down is missed. The page's first load waits for the feed's
 * first open and is that open's load: a load made before the open would have to be made again
 * on it, and the whole catalog would arrive and be parsed twice as the page opens. Without the
 * feed the first load is made as soon as the feed fails before opening, or once it has not
 * opened after OPENING_WAIT_MS.
 */
export class FeedLoads {
  private firstMade = false;
  private timer: unknown = null;
  private readonly load: () => void;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;

  constructor(options: FeedLoadsOptions) {
    this.load = options.load;
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  }

  /** The page starts: its first load waits for the feed, for OPENING_WAIT_MS at most. */
  start(): void {
    if (this.firstMade || this.timer !== null) return;
    this.timer = this.setTimer(() => {
      this.timer = null;
      this.loadFirst();
    }, OPENING_WAIT_MS);
  }

  feedOpened(): void {
    this.cancelWait();
    this.firstMade = true;
    this.load();
  }

  /** The feed closed or could not be made; once it opens again, its open loads. */
  feedClosed(): void {
    this.loadFirst();
  }

  /** The page goes: no load is made for it any more. */
  stop(): void {
    this.cancelWait();
  }

  private loadFirst(): void {
    this.cancelWait();
    if (this.firstMade) return;
    this.firstMade = true;
    this.load();
  }

  private cancelWait(): void {
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
  }
}
