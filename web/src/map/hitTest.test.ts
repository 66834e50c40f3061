// Tests of finding the dot under the pointer.
import { describe, expect, it } from "vitest";
import { hitTest } from "./hitTest";

describe("hit test", () => {
  // Three dots: two overlapping at the left, one alone at the right; a fourth past the count.
  const xy = [10, 10, 14, 10, 100, 50, 12, 10];
  it.each([
    ["the nearest of two overlapping dots", 9, 10, 0],
    ["the other one from its side", 15, 11, 1],
    ["the one drawn last when both are as near", 12, 10, 1],
    ["a dot at the edge of the radius", 100, 62, 2],
    ["nothing just beyond the radius", 100, 62.5, -1],
    ["nothing far from every dot", 50, 50, -1],
  ])("finds %s", (_case, x, y, want) => {
    expect(hitTest(xy, 3, x, y, 12)).toBe(want);
  });
  it("looks at no position past the count", () => {
    expect(hitTest(xy, 0, 10, 10, 12)).toBe(-1);
    expect(hitTest(xy, 3, 12, 10, 12)).not.toBe(3);
  });
});
