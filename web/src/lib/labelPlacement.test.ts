// Tests of label boxes and which labels survive overlap.
import { describe, expect, it } from "vitest";
import { dropOverlaps, townBox, townLabelsActive } from "./labelPlacement";
import type { MapConfig } from "./types";

const base: MapConfig = { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 0, centerY: 0 };

describe("dropOverlaps", () => {
  const box = (id: string, x: number, y: number, width = 50, height = 20) => ({ id, x, y, width, height });

  it("keeps the first of two overlapping boxes", () => {
    expect([...dropOverlaps([box("a", 0, 0), box("b", 40, 10), box("c", 200, 0)])]).toEqual(["a", "c"]);
  });

  it("treats touching edges as no overlap", () => {
    expect(dropOverlaps([box("a", 0, 0), box("b", 50, 0), box("c", 0, 20)]).size).toBe(3);
  });

  it("finds overlaps across bucket borders", () => {
    // a spans buckets 0 and 1 across; b sits wholly in bucket 1 and overlaps a's tail.
    expect([...dropOverlaps([box("a", 100, 0, 60), box("b", 150, 5)])]).toEqual(["a"]);
    expect([...dropOverlaps([box("a", -30, -10, 40), box("b", 0, 0, 10, 10)])]).toEqual(["a"]);
  });

  it("does not let a dropped box block later ones", () => {
    expect([...dropOverlaps([box("a", 0, 0), box("b", 45, 0), box("c", 90, 0)])]).toEqual(["a", "c"]);
  });
});

describe("town labels", () => {
  const map42: MapConfig = { ...base, tileUrl: "/t/{z}/{x}/{y}.png", build: 42 };
  it.each([
    { map: map42, floor: 0, layer: true, want: true },
    { map: map42, floor: -1, layer: true, want: false },
    { map: map42, floor: 0, layer: false, want: false },
    { map: { ...map42, build: 41 }, floor: 0, layer: true, want: false },
    { map: { ...map42, tileUrl: "" }, floor: 0, layer: true, want: false },
  ])("build $map.build, floor $floor, layer $layer: $want", ({ map, floor, layer, want }) => {
    expect(townLabelsActive(map, floor, layer)).toBe(want);
  });

  it("sizes the city larger than towns", () => {
    expect(townBox("l", "Louisville", true, 500, 300)).toEqual({ id: "l", x: 500 - 83, y: 284, width: 166, height: 32 });
    expect(townBox("e", "Ekron", false, 100, 50)).toEqual({ id: "e", x: 100 - 35.5, y: 34, width: 71, height: 32 });
  });
});
