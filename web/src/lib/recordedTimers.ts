// Timers that a test records and fires by hand.
/** A timer that a test fires by hand. */
export interface RecordedTimer {
  run: () => void;
  ms: number;
  cancelled: boolean;
}

/** setTimer and clearTimer for the classes that take them, recording every timer for a test. */
export function recordedTimers() {
  const timers: RecordedTimer[] = [];
  return {
    timers,
    setTimer: (run: () => void, ms: number): unknown => {
      const timer = { run, ms, cancelled: false };
      timers.push(timer);
      return timer;
    },
    clearTimer: (handle: unknown) => {
      (handle as RecordedTimer).cancelled = true;
    },
  };
}
