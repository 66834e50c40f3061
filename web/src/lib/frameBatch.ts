// Gathers items that arrive between two animation frames and hands them over once per frame.

/** Asks for `run` before the next frame; the answer cancels the request. */
export type FrameRequest = (run: () => void) => () => void;

export class FrameBatch<T> {
  private pending: T[] = [];
  private cancelFrame: (() => void) | null = null;

  /**
   * `now` tells when to hand over at once instead: a hidden page draws no frames, and its items
   * would pile up until it is shown again.
   */
  constructor(
    private readonly apply: (items: T[]) => void,
    private readonly requestFrame: FrameRequest,
    private readonly now: () => boolean = () => false,
  ) {}

  add(items: readonly T[]): void {
    if (items.length === 0) return;
    for (const item of items) this.pending.push(item);
    if (this.now()) this.flush();
    else if (this.cancelFrame === null) this.cancelFrame = this.requestFrame(() => this.flush());
  }

  /** Hands over what is pending now (nothing when nothing is). */
  flush(): void {
    this.cancelFrame?.();
    this.cancelFrame = null;
    if (this.pending.length === 0) return;
    const items = this.pending;
    this.pending = [];
    this.apply(items);
  }

  /** Drops what is pending. */
  cancel(): void {
    this.cancelFrame?.();
    this.cancelFrame = null;
    this.pending = [];
  }
}

/** Frames of the browser: the next animation frame, or at once while the page is hidden. */
export function browserFrameBatch<T>(apply: (items: T[]) => void): FrameBatch<T> {
  return new FrameBatch(
    apply,
    (run) => {
      const handle = requestAnimationFrame(run);
      return () => cancelAnimationFrame(handle);
    },
    () => document.hidden,
  );
}
