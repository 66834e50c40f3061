// Tests of the spatial grid's queries.
import { describe, expect, it } from "vitest";
import { buildGrid, queryGrid } from "./spatialGrid";

describe("spatial grid", () => {
  // Points on a 10-unit lattice from -500 to 490 on both axes, listed row by row.
  const lat: number[] = [];
  const lng: number[] = [];
  for (let y = -500; y < 500; y += 10) {
    for (let x = -500; x < 500; x += 10) {
      lat.push(y);
      lng.push(x);
    }
  }
  const grid = buildGrid(lat, lng, 64);

  it("returns every point of the area, in list order, and only nearby ones", () => {
    const found = Array.from(queryGrid(grid, -30, 25, 100, 170)!);
    const inside = lat.map((_, i) => i).filter((i) => lat[i] >= -30 && lat[i] <= 25 && lng[i] >= 100 && lng[i] <= 170);
    expect(found).toEqual([...found].sort((a, b) => a - b));
    expect(inside.every((i) => found.includes(i))).toBe(true);
    // Whole cells only: at most one cell of slack on each side.
    expect(found.every((i) => lat[i] >= -30 - 64 && lat[i] <= 25 + 64 && lng[i] >= 100 - 64 && lng[i] <= 170 + 64)).toBe(true);
  });

  it("finds points on and just past negative cell borders", () => {
    // Far-away filler keeps the lookup worth more than a scan.
    const far = Array.from({ length: 100 }, () => 10_000);
    const border = buildGrid([-64, -64.001, ...far], [-128, -128.001, ...far], 64);
    expect(queryGrid(border, -64, -64, -128, -128)).toEqual(Int32Array.of(0));
    expect(queryGrid(border, -64.001, -64.001, -128.001, -128.001)).toEqual(Int32Array.of(1));
  });

  it("gives up for areas wider than a scan is worth", () => {
    expect(queryGrid(grid, -1000, 1000, -1000, 1000)).toBeNull();
    expect(queryGrid(grid, -Infinity, 0, 0, 10)).toBeNull();
  });

  it("leaves out points without a finite position", () => {
    const sparse = buildGrid([0, NaN, 1], [0, 5, Infinity], 10);
    expect([...sparse.cells.values()].flat()).toEqual([0]);
  });
});
