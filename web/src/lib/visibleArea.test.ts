// Tests of the middle of the map's visible area.
import { describe, expect, it } from "vitest";
import { visibleCentre, type Box } from "./visibleArea";

const box = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });
// The map stage of a 1,600 by 900 window under a 64-pixel top bar.
const stage = box(0, 64, 1600, 872);

describe("visibleCentre", () => {
  it.each([
    { case: "nothing over the map", covers: [], want: { x: 800, y: 404 } },
    // The explorer (330 px, 12 px from the edge) moves the middle right by half of 342 pixels.
    { case: "the explorer open", covers: [box(12, 76, 342, 860)], want: { x: 971, y: 404 } },
    { case: "explorer and detail panel", covers: [box(12, 76, 342, 860), box(1248, 76, 1588, 700)], want: { x: 795, y: 404 } },
    { case: "a cover off the map", covers: [box(1700, 0, 1900, 900)], want: { x: 800, y: 404 } },
    { case: "a small cover in a corner", covers: [box(10, 70, 120, 140)], want: { x: 800, y: 404 } },
  ])("$case", ({ covers, want }) => {
    expect(visibleCentre(stage, covers)).toEqual(want);
  });

  it("takes a phone's bottom sheet off the bottom", () => {
    // A 390 by 700 stage under a 100-pixel top bar, the sheet over its lower half.
    expect(visibleCentre(box(0, 100, 390, 800), [box(0, 420, 390, 800)])).toEqual({ x: 195, y: 160 });
  });

  it("keeps the whole map when a cover would leave nothing", () => {
    expect(visibleCentre(box(0, 0, 390, 700), [box(0, 0, 390, 700)])).toEqual({ x: 195, y: 350 });
  });
});

describe("visibleCentre of the browser's own boxes", () => {
  it("reads DOMRect-like boxes whose members are getters", () => {
    class Rect {
      constructor(private readonly values: Box) {}
      get left() { return this.values.left; }
      get top() { return this.values.top; }
      get right() { return this.values.right; }
      get bottom() { return this.values.bottom; }
    }
    expect(visibleCentre(new Rect(stage), [new Rect(box(12, 76, 342, 860))])).toEqual({ x: 971, y: 404 });
  });
});
