// Tests of grouping items by pixel cell near the view.
import { describe, expect, it } from "vitest";
import { clusterByPixel } from "./pixelClusters";

describe("clusterByPixel", () => {
  const bounds = { minX: 0, minY: 0, maxX: 1000, maxY: 800 };
  const px = (p: { x: number }) => p.x;
  const py = (p: { y: number }) => p.y;

  it("groups by grid cell in order of the first item", () => {
    const items = [
      { id: "far", x: 500, y: 500 },
      { id: "a", x: 10, y: 10 },
      { id: "b", x: 20, y: 20 },
      { id: "far2", x: 503, y: 490 },
    ];
    const groups = clusterByPixel(items, px, py, bounds, 24);
    expect(groups.map((g) => g.items.map((i) => i.id))).toEqual([["far", "far2"], ["a", "b"]]);
    expect(groups[0]).toMatchObject({ x: 500, y: 500 });
  });

  it("two points 10 pixels apart in different 24-pixel cells stay apart, in one 64-pixel cell merge", () => {
    const items = [{ x: 44, y: 30 }, { x: 54, y: 30 }];
    expect(clusterByPixel(items, px, py, bounds, 24)).toHaveLength(2);
    expect(clusterByPixel(items, px, py, bounds, 64)).toHaveLength(1);
  });

  it("keeps items within 64 pixels outside the view and skips the rest", () => {
    const items = [
      { id: "left-in", x: -64, y: 0 },
      { id: "left-out", x: -65, y: 0 },
      { id: "below-in", x: 10, y: 864 },
      { id: "below-out", x: 10, y: 865 },
      { id: "nan", x: NaN, y: 5 },
    ];
    const ids = clusterByPixel(items, px, py, bounds, 1).flatMap((g) => g.items.map((i) => i.id));
    expect(ids).toEqual(["left-in", "below-in"]);
  });

  it("puts negative pixels in their own cells", () => {
    const groups = clusterByPixel([{ x: -1, y: 0 }, { x: 1, y: 0 }], px, py, bounds, 24);
    expect(groups).toHaveLength(2);
  });
});
