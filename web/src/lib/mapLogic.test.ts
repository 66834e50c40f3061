import { describe, expect, it } from "vitest";
import {
  clusterByPixel,
  deathOpacity,
  displayedFloors,
  dropOverlaps,
  floorTemplate,
  isZoomedOut,
  legendRows,
  tileAddress,
  tileLayerPlan,
  tiledRectangle,
  townBox,
  townLabelsActive,
  zoomBands,
  zoomLimits,
} from "./mapLogic";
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

describe("legendRows", () => {
  it("labels each kind once in the server's order and drops entries a style cannot take", () => {
    const legend = [
      { kind: "water", colour: "#2a4a5e" },
      { kind: "road", colour: "#5b5b55" },
      { kind: "water", colour: "#000000" },
      { kind: "wall", colour: "red;background:url(x)" },
      { kind: "", colour: "#111111" },
      { kind: "grass", colour: "#3C5A3A" },
      null,
    ] as unknown as MapConfig["legend"];
    expect(legendRows({ ...base, legend })).toEqual([
      { label: "Water", colour: "#2a4a5e" },
      { label: "Road", colour: "#5b5b55" },
      { label: "Grass", colour: "#3C5A3A" },
    ]);
    expect(legendRows(base)).toEqual([]);
  });
});

describe("zoomLimits", () => {
  it.each([
    { map: base, want: { minZoom: -3, nativeMaxZoom: 4, maxZoom: 4, defaultZoom: 0 } },
    { map: { ...base, tileUrl: "/t/{z}/{x}/{y}.png" }, want: { minZoom: -3, nativeMaxZoom: 4, maxZoom: 6, defaultZoom: 0 } },
    { map: { ...base, tileUrl: "/t", minZoom: -5, maxZoom: 5, defaultZoom: -1 }, want: { minZoom: -5, nativeMaxZoom: 5, maxZoom: 7, defaultZoom: -1 } },
  ])("gives $want", ({ map, want }) => {
    expect(zoomLimits(map)).toEqual(want);
  });

  it.each([
    { zoom: -1.6, defaultZoom: -1, want: true },
    { zoom: -1.5, defaultZoom: -1, want: false },
    { zoom: 2, defaultZoom: -1, want: false },
  ])("zoom $zoom against default $defaultZoom is zoomed out: $want", ({ zoom, defaultZoom, want }) => {
    expect(isZoomedOut(zoom, defaultZoom)).toBe(want);
  });
});

describe("zoomBands", () => {
  // With scales 1 the factor is √2 × 2^zoom.
  it.each([
    { zoom: -2, want: { overview: true, towns: true, buildings: false, residences: false } },
    { zoom: -1, want: { overview: false, towns: true, buildings: false, residences: false } },
    { zoom: 1, want: { overview: false, towns: true, buildings: false, residences: false } },
    { zoom: 1.1, want: { overview: false, towns: false, buildings: true, residences: false } },
    { zoom: 2, want: { overview: false, towns: false, buildings: true, residences: false } },
    { zoom: 3, want: { overview: false, towns: false, buildings: true, residences: true } },
  ])("zoom $zoom", ({ zoom, want }) => {
    expect(zoomBands(base, zoom)).toEqual(want);
  });

  it("uses both scales, whatever their sign", () => {
    expect(zoomBands({ ...base, scaleX: -3, scaleY: 4 }, 0)).toMatchObject({ buildings: true, residences: false });
    expect(zoomBands({ ...base, scaleX: 0.3, scaleY: 0.4 }, 0)).toMatchObject({ overview: true });
  });
});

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

describe("deathOpacity", () => {
  const now = Date.parse("2024-05-02T12:00:00Z");
  it.each([
    { timestamp: "2024-05-02T12:00:00Z", want: 1 },
    { timestamp: "2024-05-02T00:00:00Z", want: 0.65 },
    { timestamp: "2024-05-01T12:00:00Z", want: 0.3 },
    { timestamp: "2024-04-30T12:00:00Z", want: 0.3 },
    { timestamp: "2024-05-03T12:00:00Z", want: 1 },
    { timestamp: "yesterday", want: 1 },
  ])("$timestamp gives $want", ({ timestamp, want }) => {
    expect(deathOpacity(timestamp, now)).toBeCloseTo(want, 10);
  });
});
