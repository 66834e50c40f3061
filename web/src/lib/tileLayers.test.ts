// Tests of the floors shown, their tile layers and tile addresses.
import { describe, expect, it } from "vitest";
import { displayedFloors, floorTemplate, tileAddress, tileLayerPlan, tiledRectangle } from "./tileLayers";
import type { MapConfig } from "./types";

const base: MapConfig = { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 0, centerY: 0 };
const tiled: MapConfig = { ...base, projection: "isometric", tileUrl: "/tiles/{floor}/{z}/{x}/{y}.png", renderedFloors: [0, 1, 2, -1] };

describe("displayedFloors", () => {
  it.each([
    { name: "floor 1 shows 0 and 1", map: tiled, floor: 1, want: [0, 1] },
    { name: "floor 2 shows 0, 1 and 2", map: tiled, floor: 2, want: [0, 1, 2] },
    { name: "floor -1 shows only -1", map: tiled, floor: -1, want: [-1] },
    { name: "an unrendered floor above shows the rendered ones below", map: tiled, floor: 5, want: [0, 1, 2] },
    { name: "below ground shows deeper rendered floors too", map: { ...tiled, renderedFloors: [-2, -1, 0] }, floor: -1, want: [-2, -1] },
    { name: "orthographic shows the floor itself", map: { ...tiled, projection: "orthographic" }, floor: 2, want: [2] },
    { name: "no tiles shows the floor itself", map: { ...tiled, tileUrl: "" }, floor: 2, want: [2] },
    { name: "no rendered floors shows the floor itself", map: { ...tiled, renderedFloors: null }, floor: 3, want: [3] },
    { name: "unsorted rendered floors come out ascending", map: { ...tiled, renderedFloors: [2, 0, 1] }, floor: 2, want: [0, 1, 2] },
  ])("$name", ({ map, floor, want }) => {
    expect(displayedFloors(map, floor)).toEqual(want);
  });
});

describe("tile addresses", () => {
  it("replaces only the first {floor}, then fills z, x and y per tile", () => {
    const template = floorTemplate("/tiles/{floor}/{z}/{x}/{y}.png?f={floor}", -1);
    expect(template).toBe("/tiles/-1/{z}/{x}/{y}.png?f={floor}");
    expect(tileAddress(template, { x: 3, y: -4, z: -2 })).toBe("/tiles/-1/-2/3/-4.png?f={floor}");
  });
});

describe("tile layers of a rendered base map", () => {
  // As the server sends a base map: orthographic, one map unit a square, the squares it covers.
  const baseMap: MapConfig = {
    ...base,
    tileUrl: "/tiles/{floor}/{z}/{x}/{y}.png?v=1",
    minZoom: -3,
    maxZoom: 2,
    tileBounds: { "0": [300, 600, 1200, 1500], "-1": [300, 600, 600, 900] },
  };

  it("asks only for native zooms and only inside the squares the floor covers", () => {
    expect(tileLayerPlan(baseMap, 0)).toEqual({
      tileSize: 256,
      noWrap: true,
      minNativeZoom: -3,
      maxNativeZoom: 2,
      minZoom: -3,
      maxZoom: 4,
      // y grows down the screen, latitude up: the north edge (y 600) is latitude -600.
      bounds: [
        [-1500, 300],
        [-600, 1200],
      ],
    });
    expect(tileLayerPlan(baseMap, -1)?.bounds).toEqual([
      [-900, 300],
      [-600, 600],
    ]);
  });

  it.each([
    { name: "no bounds", bounds: undefined },
    { name: "null", bounds: null },
    { name: "three numbers", bounds: [0, 0, 1] },
    { name: "a text inside", bounds: [0, 0, "9", 9] as unknown as number[] },
    { name: "empty across", bounds: [5, 0, 5, 9] },
    { name: "upside down", bounds: [0, 9, 9, 0] },
  ])("without usable bounds ($name) every tile may be asked for", ({ bounds }) => {
    const map = { ...baseMap, tileBounds: bounds === undefined ? undefined : { "0": bounds as number[] } };
    expect(tiledRectangle(map, 0)).toBeNull();
    expect(tileLayerPlan(map, 0)?.bounds).toBeUndefined();
  });

  it("has no tile layer for a floor the base map did not render", () => {
    expect(tileLayerPlan(baseMap, 1)).toBeNull();
    expect(tileLayerPlan(baseMap, 2)).toBeNull();
  });

  it("asks for every tile of any floor when the map lists no rectangles", () => {
    for (const map of [{ ...baseMap, tileBounds: null }, { ...baseMap, tileBounds: undefined }]) {
      expect(tiledRectangle(map, 0)).toBeNull();
      expect(tileLayerPlan(map, 3)).toMatchObject({ minNativeZoom: -3, maxNativeZoom: 2 });
      expect(tileLayerPlan(map, 3)?.bounds).toBeUndefined();
    }
  });

  it("takes the rectangle around the covered squares in an isometric map", () => {
    const iso: MapConfig = { ...base, projection: "isometric", scaleX: 2, scaleY: 1, tileBounds: { "0": [0, 0, 10, 20] } };
    // Corners (0,0) (10,0) (0,20) (10,20) land at lng 0, 20, -40, -20 and lat 0, -10, -20, -30.
    expect(tiledRectangle(iso, 0)).toEqual([
      [-30, -40],
      [0, 20],
    ]);
  });
});
