// Tests of which POI markers a view shows.
import { describe, expect, it } from "vitest";
import { worldToMap } from "./coords";
import { CLUSTER_MARGIN, type PixelBounds } from "./pixelClusters";
import { planPoiMarkers, projectPois, shownNear, shownNearWork, type PoiPlanInput } from "./poiPlan";
import { queryGrid } from "./spatialGrid";
import type { MapConfig, POI } from "./types";

function poi(id: string, x: number, y: number, extra: Partial<POI> = {}): POI {
  return { id, name: id, category: "Food", subtype: "", x, y, z: 0, rooms: [], loot: [], ...extra };
}

const buildings = { overview: false, towns: false, buildings: true, residences: false };
const residences = { ...buildings, residences: true };
const overview = { overview: true, towns: true, buildings: false, residences: false };

function input(pois: POI[], extra: Partial<PoiPlanInput> = {}): PoiPlanInput {
  return {
    pois,
    pixelX: (p) => p.x,
    pixelY: (p) => p.y,
    bounds: { minX: 0, minY: 0, maxX: 1000, maxY: 1000 },
    bands: buildings,
    floor: 0,
    hasTiles: true,
    townsLayer: true,
    buildingNamesLayer: true,
    searchText: "",
    measure: (text) => text.length * 8,
    ...extra,
  };
}

describe("planPoiMarkers", () => {
  it("draws nothing at overview zoom over tiles with town names and no search", () => {
    const pois = [poi("a", 10, 10)];
    expect(planPoiMarkers(input(pois, { bands: overview }))).toEqual([]);
    expect(planPoiMarkers(input(pois, { bands: overview, searchText: "axe" }))).toHaveLength(1);
    expect(planPoiMarkers(input(pois, { bands: overview, hasTiles: false }))).toHaveLength(1);
    expect(planPoiMarkers(input(pois, { bands: overview, townsLayer: false }))).toHaveLength(1);
  });

  it("groups two POIs 10 pixels apart at building zoom, with count texts", () => {
    const [group] = planPoiMarkers(input([poi("a", 100, 100), poi("b", 110, 100)]));
    expect(group.pois.map((p) => p.id)).toEqual(["a", "b"]);
    expect(group).toMatchObject({ x: 100, y: 100, names: true, label: "", showName: false, title: "2 locations", tooltip: "2 locations · click to explore" });
  });

  it("uses 64-pixel cells and category icons without the names layer", () => {
    const plans = planPoiMarkers(input([poi("a", 70, 100), poi("b", 120, 100)], { buildingNamesLayer: false }));
    expect(plans).toHaveLength(1);
    expect(plans[0].names).toBe(false);
  });

  it("labels single POIs with the floor suffix when another floor is viewed", () => {
    const [plan] = planPoiMarkers(input([poi("Diner", 10, 10, { z: 0 })], { floor: 1 }));
    expect(plan).toMatchObject({ label: "Diner · Ground floor", title: "Diner · Ground floor", tooltip: "Diner · Ground floor", showName: true });
  });

  it("offers generic residences a name only in the residences band", () => {
    const pois = [poi("r", 10, 10, { name: "Residence", category: "Residential" }), poi("s", 500, 500, { name: "Building" })];
    expect(planPoiMarkers(input(pois)).map((p) => p.showName)).toEqual([false, false]);
    expect(planPoiMarkers(input(pois, { bands: residences })).map((p) => p.showName)).toEqual([true, true]);
  });

  it("places names of other categories before residential ones, then by id", () => {
    // Three labels on one line that all collide: the winner is the non-residential with the lowest id.
    const pois = [
      poi("a-home", 100, 100, { category: "Residential", name: "Home A" }),
      poi("z-shop", 130, 100, { name: "Shop Z" }),
      poi("m-shop", 160, 100, { name: "Shop M" }),
    ];
    const shown = planPoiMarkers(input(pois, { measure: () => 100 })).filter((p) => p.showName).map((p) => p.pois[0].id);
    expect(shown).toEqual(["m-shop"]);
  });

  it("caps the measured width at 180 pixels", () => {
    // The first box runs from x 109 to 109 + 180 + 14 = 303; a neighbour's box starts 9 right of its point.
    const sideBySide = [poi("a", 100, 100, { name: "Long" }), poi("b", 294, 100, { name: "Other" })];
    expect(planPoiMarkers(input(sideBySide, { measure: () => 1000 })).filter((p) => p.showName)).toHaveLength(2);
    const close = [poi("a", 100, 100, { name: "Long" }), poi("b", 293, 100, { name: "Other" })];
    expect(planPoiMarkers(input(close, { measure: () => 1000 })).filter((p) => p.showName)).toHaveLength(1);
  });
});

describe("shownNear", () => {
  // A top-down map at one map unit per pixel at zoom 0, with a 25-unit lattice of POIs on two
  // floors and two categories: enough points that a small view looks them up in the grid.
  const map: MapConfig = { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 0, centerY: 0 };
  const lattice: POI[] = [];
  for (let x = 0; x <= 2000; x += 25) {
    for (let y = 0; y <= 2000; y += 25) {
      lattice.push(poi(`p${x}-${y}`, x, y, { z: (x / 25) % 2, category: (y / 25) % 3 === 0 ? "Food" : "Tools" }));
    }
  }
  const projected = projectPois(lattice, map);
  const matched = new Set(lattice.filter((_, i) => i % 7 !== 0).map((p) => p.id));

  const cases: { name: string; zoom: number; bounds: PixelBounds; grid: boolean; shows: (p: POI) => boolean }[] = [
    // Margin edges (bounds ∓ 64 pixels) fall exactly on lattice columns and rows.
    { name: "small view, everything shown", zoom: 0, bounds: { minX: 464, minY: 264, maxX: 736, maxY: 539 }, grid: true, shows: () => true },
    { name: "small view, one floor", zoom: 0, bounds: { minX: 464, minY: 264, maxX: 736, maxY: 539 }, grid: true, shows: (p) => p.z === 0 },
    { name: "zoomed in, search matches", zoom: 1, bounds: { minX: 1064, minY: 936, maxX: 1464, maxY: 1264 }, grid: true, shows: (p) => matched.has(p.id) },
    { name: "fractional zoom, category", zoom: 0.5, bounds: { minX: 700.3, minY: 500.7, maxX: 1100.1, maxY: 900.9 }, grid: true, shows: (p) => p.category === "Food" },
    { name: "whole map, scanned", zoom: 0, bounds: { minX: -100, minY: -100, maxX: 2100, maxY: 2100 }, grid: false, shows: (p) => matched.has(p.id) && p.z === 1 },
  ];

  it.each(cases)("plans the same markers as the filtered list: $name", ({ zoom, bounds, grid, shows }) => {
    const scale = 2 ** zoom;
    const margin = CLUSTER_MARGIN;
    const lookup = queryGrid(projected.grid, -(bounds.maxY + margin) / scale, -(bounds.minY - margin) / scale, (bounds.minX - margin) / scale, (bounds.maxX + margin) / scale);
    expect(lookup !== null).toBe(grid);

    const picked = shownNear(projected, bounds, scale, shows);
    const near = planPoiMarkers(
      input(
        picked.map((i) => lattice[i]),
        { bounds, pixelX: (_p, k) => projected.lng[picked[k]] * scale, pixelY: (_p, k) => -projected.lat[picked[k]] * scale },
      ),
    );
    const filtered = lattice.filter(shows);
    const whole = planPoiMarkers(
      input(filtered, { bounds, pixelX: (p) => worldToMap(p, map).lng * scale, pixelY: (p) => -worldToMap(p, map).lat * scale }),
    );
    expect(near.length).toBeGreaterThan(0);
    expect(near).toEqual(whole);
  });

  it("gives the filter the POI's position in the list, and pauses every 256 POIs looked at", () => {
    const bounds = { minX: -100, minY: -100, maxX: 2100, maxY: 2100 };
    const positions: number[] = [];
    const work = shownNearWork(projected, bounds, 1, (p, i) => (positions.push(i), lattice[i] === p && i % 7 !== 0));
    let pauses = 0;
    let step = work.next();
    for (; !step.done; step = work.next()) pauses++;
    expect(positions).toEqual(lattice.map((_, i) => i));
    expect(pauses).toBe(Math.floor(lattice.length / 256));
    expect(step.value).toEqual(shownNear(projected, bounds, 1, (p) => matched.has(p.id)));
  });

  it("keeps POIs on the margin's edge and drops those just past it", () => {
    const edge = [poi("on", 400, 300), poi("past", 399.99, 300), poi("inside", 600, 400)];
    const picked = shownNear(projectPois(edge, map), { minX: 464, minY: 264, maxX: 736, maxY: 539 }, 1, () => true);
    expect(picked.map((i) => edge[i].id)).toEqual(["on", "inside"]);
  });
});
