import { describe, expect, it } from "vitest";
import { planPoiMarkers, type PoiPlanInput } from "./poiPlan";
import type { POI } from "./types";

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
    expect(plan).toMatchObject({ label: "Diner · Ground", title: "Diner · Ground", tooltip: "Diner · Ground", showName: true });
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
