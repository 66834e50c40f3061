// Tests of the zoom range and the zoom bands.
import { describe, expect, it } from "vitest";
import { isZoomedOut, zoomBands, zoomLimits } from "./zoom";
import type { MapConfig } from "./types";

const base: MapConfig = { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 0, centerY: 0 };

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
