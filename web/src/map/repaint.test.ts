import { describe, expect, it } from "vitest";
import { needsRepaint } from "./repaint";

describe("needsRepaint", () => {
  const painted = [10, 10, 50, 60];
  const ids = ["a", "b"];
  it.each([
    ["nothing moved", [10, 10, 50, 60], ids, false],
    ["a dot moved less than the tolerance on both axes", [10.4, 9.7, 50, 60.3], ids, false],
    ["a dot moved by the tolerance across", [10, 10, 50.5, 60], ids, true],
    ["a dot moved by the tolerance down", [10, 10, 50, 59.5], ids, true],
    ["a dot left", [10, 10], ["a"], true],
    ["a dot came", [10, 10, 50, 60, 1, 1], ["a", "b", "c"], true],
    ["the same places for other dots", [10, 10, 50, 60], ["a", "c"], true],
    ["the order changed", [50, 60, 10, 10], ["b", "a"], true],
  ] as const)("%s", (_case, next, nextIds, want) => {
    expect(needsRepaint(painted, ids, next, nextIds, 0.5)).toBe(want);
  });
});
