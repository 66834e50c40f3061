// Long work cut into slices that leave the browser free to handle input and paint.
/**
 * Long work written as a generator that yields at its pauses (every PAUSE_EVERY steps), so
 * that a runner can hand the browser a turn between slices and stop it when it is aborted.
 */
export type Work<T> = Generator<void, T, void>;

export const PAUSE_EVERY = 256;
export const SLICE_MS = 5;

interface Scheduler {
  yield?: () => Promise<void>;
  postTask?: (callback: () => void, options: { priority: "background" }) => Promise<void>;
}

const scheduler = (): Scheduler | undefined => (globalThis as { scheduler?: Scheduler }).scheduler;

/** Lets the browser handle input and paint: its scheduler's yield, else a zero-delay timer. */
export function yieldToBrowser(): Promise<void> {
  const yielding = scheduler()?.yield;
  if (typeof yielding === "function") return yielding.call(scheduler());
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** A turn after everything else the browser has waiting (input, rendering, other work). */
export function backgroundTurn(): Promise<void> {
  const posting = scheduler()?.postTask;
  if (typeof posting === "function") return posting.call(scheduler(), () => undefined, { priority: "background" });
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export interface SliceOptions {
  now?: () => number;
  pause?: () => Promise<void>;
}

/**
 * Runs the work in slices of at least SLICE_MS, giving the browser a turn between them.
 * Gives null when the signal is set, checked at every pause.
 */
export async function runSliced<T>(work: Work<T>, signal: AbortSignal, options: SliceOptions = {}): Promise<T | null> {
  const now = options.now ?? (() => performance.now());
  const pause = options.pause ?? yieldToBrowser;
  let sliceStart = now();
  for (;;) {
    if (signal.aborted) {
      work.return(undefined as T);
      return null;
    }
    const step = work.next();
    if (step.done) return step.value;
    if (now() - sliceStart >= SLICE_MS) {
      await pause();
      sliceStart = now();
    }
  }
}

/** Runs the work to its end at once, for a caller that cannot wait. */
export function finish<T>(work: Work<T>): T {
  for (;;) {
    const step = work.next();
    if (step.done) return step.value;
  }
}

/** The same work, giving also the time spent running it, its pauses left out. */
export function* timed<T>(work: Work<T>, now: () => number = () => performance.now()): Work<{ value: T; busyMs: number }> {
  let busyMs = 0;
  for (;;) {
    const started = now();
    const step = work.next();
    busyMs += now() - started;
    if (step.done) return { value: step.value, busyMs };
    yield;
  }
}

/**
 * Sorts a list of integers (positions, indices) in place by merging runs, pausing every
 * PAUSE_EVERY comparisons; a stable sort. Its only allocations are two typed arrays, so that a
 * large sort leaves no objects behind for the garbage collector.
 */
export function* sortIntsPaced(list: Int32Array, compare: (a: number, b: number) => number): Work<Int32Array> {
  let source = list.slice();
  let target = new Int32Array(list.length);
  let steps = 0;
  for (let width = 1; width < source.length; width *= 2) {
    for (let start = 0; start < source.length; start += 2 * width) {
      const middle = Math.min(start + width, source.length);
      const end = Math.min(start + 2 * width, source.length);
      let left = start;
      let right = middle;
      let out = start;
      while (left < middle && right < end) {
        // Equal items keep their order: the left run came first.
        target[out++] = compare(source[right], source[left]) < 0 ? source[right++] : source[left++];
        if (++steps === PAUSE_EVERY) {
          steps = 0;
          yield;
        }
      }
      while (left < middle) target[out++] = source[left++];
      while (right < end) target[out++] = source[right++];
    }
    [source, target] = [target, source];
  }
  list.set(source);
  return list;
}
