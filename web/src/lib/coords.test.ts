// Tests of the conversions between game squares and map coordinates, and of typed coordinates.
import { describe, expect, it } from "vitest";
import { mapToPixel, mapToWorld, parseCoordinates, worldToMap } from "./coords";
import type { MapConfig } from "./types";

const ortho: MapConfig = { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 0, centerY: 0 };
const iso: MapConfig = { ...ortho, projection: "isometric", floorHeight: 2 };
const skewed: MapConfig = { projection: "isometric", originX: 10000, originY: 6000, scaleX: 0.5, scaleY: 0.25, floorHeight: 3, centerX: 0, centerY: 0 };

describe("worldToMap / mapToWorld", () => {
  it("orthographic (100, 50) is lat -50, lng 100 and back; z plays no part", () => {
    expect(worldToMap({ x: 100, y: 50, z: 3 }, ortho)).toEqual({ lat: -50, lng: 100 });
    expect(mapToWorld({ lat: -50, lng: 100 }, ortho, 7)).toEqual({ x: 100, y: 50 });
  });

  it("isometric (100, 50, 3) with floor height 2 is lat -144, lng 50", () => {
    const point = worldToMap({ x: 100, y: 50, z: 3 }, iso);
    expect(point).toEqual({ lat: -144, lng: 50 });
    expect(mapToWorld(point, iso, 3)).toEqual({ x: 100, y: 50 });
    expect(mapToWorld(point, iso, 0)).not.toEqual({ x: 100, y: 50 });
  });

  it("isometric treats a missing z as floor 0", () => {
    expect(worldToMap({ x: 100, y: 50 }, iso)).toEqual(worldToMap({ x: 100, y: 50, z: 0 }, iso));
  });

  it("unknown projections use the orthographic formulas", () => {
    expect(worldToMap({ x: 3, y: 4 }, { ...ortho, projection: "mercator" })).toEqual({ lat: -4, lng: 3 });
  });

  it.each([
    { map: ortho, x: 12000.5, y: 6800.25, z: 0 },
    { map: iso, x: -20, y: 333, z: -2 },
    { map: skewed, x: 11234, y: 5432.5, z: 4 },
    { map: { ...ortho, scaleX: -2, scaleY: 3, originX: 5, originY: -7 }, x: 9, y: 11, z: 1 },
  ])("round-trips ($x, $y, $z) on the same floor", ({ map, x, y, z }) => {
    const back = mapToWorld(worldToMap({ x, y, z }, map), map, z);
    expect(back.x).toBeCloseTo(x, 9);
    expect(back.y).toBeCloseTo(y, 9);
  });

  it("places a map point at (lng, -lat) times 2^zoom pixels", () => {
    expect(mapToPixel({ lat: -50, lng: 100 }, 1)).toEqual({ x: 200, y: 100 });
    expect(mapToPixel({ lat: 8, lng: -4 }, -2)).toEqual({ x: -1, y: -2 });
  });
});

describe("parseCoordinates", () => {
  it.each([
    { text: "10500, 9800 / 1", want: { x: 10500, y: 9800, z: 1 } },
    { text: "10500 9800", want: { x: 10500, y: 9800, z: 0 } },
    { text: "  -12.5,,7.25,-3 ", want: { x: -12.5, y: 7.25, z: -3 } },
    { text: "10500,9800,2", want: { x: 10500, y: 9800, z: 2 } },
    { text: "1//2", want: { x: 1, y: 2, z: 0 } },
  ])("reads '$text'", ({ text, want }) => {
    expect(parseCoordinates(text)).toEqual(want);
  });

  it.each(["10500,abc", "10500", "1,2,3.5", "1,2,3,4", "1e3,2", ".5,2", "1,2 x", ""])("refuses '%s'", (text) => {
    expect(parseCoordinates(text)).toBeNull();
  });
});
