// Tests of running searches one at a time for the latest text.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { POI } from "../types";
import { SearchRunner } from "./runner";
import { SearchResults } from "./results";

interface Call {
  list: readonly POI[];
  text: string;
  signal: AbortSignal;
  finish: (results: SearchResults | null) => void;
}

/** A runner over a search that finishes only when the test says so. */
function runnerWithCalls() {
  const calls: Call[] = [];
  const runner = new SearchRunner(
    (list, text, signal) => new Promise((resolve) => calls.push({ list, text, signal, finish: resolve })),
  );
  let changes = 0;
  runner.subscribe(() => changes++);
  return { runner, calls, changes: () => changes };
}

const listA: POI[] = [];
const listB: POI[] = [];
const resultFor = (id: string) => SearchResults.of([{ poi: { id } as POI, item: null, quality: 4 }]);
const settle = () => vi.advanceTimersByTimeAsync(0);

describe("SearchRunner", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("waits 120 ms after a text, and starts at once for a blank one", async () => {
    const { runner, calls } = runnerWithCalls();
    runner.request(listA, "axe");
    await vi.advanceTimersByTimeAsync(119);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.map((c) => c.text)).toEqual(["axe"]);

    runner.request(listA, " ");
    expect(calls.map((c) => c.text)).toEqual(["axe", " "]);
  });

  it("searches only the last of texts typed within the pause", async () => {
    const { runner, calls } = runnerWithCalls();
    for (const text of ["a", "ax", "axe"]) {
      runner.request(listA, text);
      await vi.advanceTimersByTimeAsync(50);
    }
    await vi.advanceTimersByTimeAsync(120);
    expect(calls.map((c) => c.text)).toEqual(["axe"]);
  });

  it("aborts a running search for a newer text or list, and never shows its results", async () => {
    const { runner, calls, changes } = runnerWithCalls();
    runner.request(listA, "axe");
    await vi.advanceTimersByTimeAsync(120);
    runner.request(listA, "saw");
    expect(calls[0].signal.aborted).toBe(true);
    calls[0].finish(resultFor("late"));
    await settle();
    expect(runner.completed).toBeNull();
    expect(changes()).toBe(0);

    await vi.advanceTimersByTimeAsync(120);
    runner.request(listB, "saw");
    expect(calls[1].signal.aborted).toBe(true);
    await vi.advanceTimersByTimeAsync(120);
    expect(calls.map((c) => [c.list, c.text])).toEqual([
      [listA, "axe"],
      [listA, "saw"],
      [listB, "saw"],
    ]);
  });

  it("keeps the last completed search on offer, pending, until a newer one completes", async () => {
    const { runner, calls, changes } = runnerWithCalls();
    expect(runner.pending).toBe(false);
    runner.request(listA, "axe");
    expect(runner.pending).toBe(true);
    await vi.advanceTimersByTimeAsync(120);
    const first = resultFor("first");
    calls[0].finish(first);
    await settle();
    expect(runner.completed).toEqual({ list: listA, text: "axe", results: first });
    expect(runner.completed?.results).toBe(first);
    expect(runner.pending).toBe(false);
    expect(changes()).toBe(1);

    runner.request(listA, "axes");
    expect(runner.pending).toBe(true);
    expect(runner.completed?.text).toBe("axe");
    await vi.advanceTimersByTimeAsync(120);
    const second = resultFor("second");
    calls[1].finish(second);
    await settle();
    expect(runner.completed).toMatchObject({ text: "axes" });
    expect(runner.completed?.results).toBe(second);
    expect(runner.pending).toBe(false);
  });

  it("runs nothing when asked again for what it already shows, and drops an aborted search", async () => {
    const { runner, calls } = runnerWithCalls();
    runner.request(listA, "");
    calls[0].finish(resultFor("all"));
    await settle();
    runner.request(listA, "axe");
    runner.request(listA, "");
    expect(runner.pending).toBe(false);
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toHaveLength(1);

    runner.request(listB, "");
    calls[1].finish(null);
    await settle();
    expect(runner.completed?.list).toBe(listA);
    expect(runner.pending).toBe(true);
  });
});
