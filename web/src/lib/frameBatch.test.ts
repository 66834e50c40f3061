// Tests of gathering changes to apply once per animation frame.
import { describe, expect, it } from "vitest";
import { FrameBatch } from "./frameBatch";

/** Frames a test draws by hand. */
function frames() {
  const requested: { run: () => void; cancelled: boolean }[] = [];
  return {
    request: (run: () => void) => {
      const entry = { run, cancelled: false };
      requested.push(entry);
      return () => (entry.cancelled = true);
    },
    /** Runs the frames asked for and not cancelled, as the browser's next frame would. */
    draw: () => requested.splice(0).forEach((entry) => entry.cancelled || entry.run()),
    pending: () => requested.filter((entry) => !entry.cancelled).length,
  };
}

describe("FrameBatch", () => {
  it("hands over everything added between two frames once, in order, at the frame", () => {
    const frame = frames();
    const handed: number[][] = [];
    const batch = new FrameBatch<number>((items) => handed.push(items), frame.request);
    batch.add([1, 2]);
    batch.add([]);
    batch.add([3]);
    expect(handed).toEqual([]);
    expect(frame.pending()).toBe(1);
    frame.draw();
    expect(handed).toEqual([[1, 2, 3]]);
    batch.add([4]);
    frame.draw();
    frame.draw();
    expect(handed).toEqual([[1, 2, 3], [4]]);
  });

  it("asks for no frame when nothing was added", () => {
    const frame = frames();
    const batch = new FrameBatch<number>(() => {}, frame.request);
    batch.add([]);
    expect(frame.pending()).toBe(0);
  });

  it("hands over at once while frames are not drawn, the pending items first", () => {
    const frame = frames();
    const handed: number[][] = [];
    let hidden = false;
    const batch = new FrameBatch<number>((items) => handed.push(items), frame.request, () => hidden);
    batch.add([1]);
    hidden = true;
    batch.add([2]);
    expect(handed).toEqual([[1, 2]]);
    expect(frame.pending()).toBe(0);
  });

  it("cancel drops what is pending and its frame", () => {
    const frame = frames();
    const handed: number[][] = [];
    const batch = new FrameBatch<number>((items) => handed.push(items), frame.request);
    batch.add([1]);
    batch.cancel();
    frame.draw();
    expect(handed).toEqual([]);
    expect(frame.pending()).toBe(0);
  });
});
