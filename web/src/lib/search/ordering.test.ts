// Tests of the location lists' orders and their reference point.
import { describe, expect, it } from "vitest";
import type { Loot, MapConfig, Player, POI } from "../types";
import { availablePlayers, defaultPlayer, distanceText, orderResults, referenceOf, rowText, settledPoint, sortByDistance, sortNote, visibleResults, type SortMode } from "./ordering";
import { SearchResults, type SearchResult } from "./results";

const player = (id: string, username: string, x: number, y: number, alive = true): Player => ({
  id,
  username,
  x,
  y,
  z: 0,
  alive,
  vehicle: false,
  sessionStart: "",
  updatedAt: "",
});
const result = (id: string, x: number, y: number, quality: number, score?: number): SearchResult => ({
  poi: { id, name: id, category: "Tools", subtype: "", x, y, z: 0, loot: [] } as POI,
  item: score === undefined ? null : ({ item: "Base.Axe", category: "Tools", score, level: "High" } as Loot),
  quality,
});
const ids = (list: SearchResults) => list.slice().map((r) => r.poi.id);

const ann = player("p1", "ann", 100, 100);
const bob = player("p2", "bob", 500, 500);
const dead = player("p3", "cid", 0, 0, false);
const lost = player("p4", "dee", NaN, 0);

describe("sortByDistance", () => {
  const list = SearchResults.of([result("far", 900, 900, 4), result("b", 10, 0, 1, 50), result("a", 0, 10, 1, 50), result("c", -10, 0, 1, 80), result("d", 0, -10, 3)]);

  it("keeps the list without a point", () => {
    expect(sortByDistance(list, null)).toBe(list);
  });

  it("orders by distance, then quality, score and id", () => {
    expect(ids(sortByDistance(list, { x: 0, y: 0 }))).toEqual(["d", "c", "a", "b", "far"]);
  });

  it("orders the places of a blank search at one distance by id, not by their place in the list", () => {
    const blank = SearchResults.of([result("b2", 5, 5, 0), result("B1", 5, 5, 0), result("a", 5, 5, 0), result("near", 1, 1, 0)]);
    expect(ids(sortByDistance(blank, { x: 0, y: 0 }))).toEqual(["near", "a", "B1", "b2"]);
  });
});

describe("reference point", () => {
  const available = availablePlayers([ann, bob, dead, lost]);
  const centre = { x: 1, y: 2 };

  it("counts only living players with a position", () => {
    expect(available.map((p) => p.id)).toEqual(["p1", "p2"]);
  });

  it.each<{ mode: SortMode; chosen: string | null; point: unknown; byDistance: boolean }>([
    { mode: "best", chosen: null, point: centre, byDistance: false },
    { mode: "best", chosen: "p2", point: bob, byDistance: false },
    { mode: "best", chosen: "p3", point: null, byDistance: false },
    { mode: "map", chosen: null, point: centre, byDistance: true },
    { mode: "player", chosen: "p1", point: ann, byDistance: true },
    { mode: "player", chosen: "p4", point: null, byDistance: true },
    { mode: "player", chosen: null, point: null, byDistance: true },
  ])("$mode with chosen $chosen", ({ mode, chosen, point, byDistance }) => {
    const reference = referenceOf(mode, chosen, available, centre);
    expect(reference.point).toEqual(point);
    expect(reference.byDistance).toBe(byDistance);
  });

  it("sorts by distance only in the map and player modes", () => {
    const list = SearchResults.of([result("far", 900, 900, 4), result("near", 0, 0, 1)]);
    expect(ids(orderResults(list, referenceOf("best", null, available, { x: 0, y: 0 })))).toEqual(["far", "near"]);
    expect(ids(orderResults(list, referenceOf("map", null, available, { x: 0, y: 0 })))).toEqual(["near", "far"]);
    expect(ids(orderResults(list, referenceOf("player", "p2", available, centre)))).toEqual(["far", "near"]);
  });

  it.each([
    { selected: "p2", followed: "p1", username: "ann", want: "p2" },
    { selected: "p3", followed: "p2", username: "ann", want: "p2" },
    { selected: null, followed: null, username: "bob", want: "p2" },
    { selected: null, followed: "p4", username: "zed", want: "p1" },
  ])("'Nearest player' picks $want (selected $selected, followed $followed, user $username)", ({ selected, followed, username, want }) => {
    expect(defaultPlayer(available, selected, followed, username)).toBe(want);
  });

  it("picks nobody when no player is available", () => {
    expect(defaultPlayer([], "p1", null, null)).toBeNull();
  });
});

describe("texts", () => {
  it("writes the distance rounded and grouped", () => {
    expect(distanceText({ x: 0, y: 0 }, { x: 3000, y: 4000.4 }, "en-US")).toBe("5,000 tiles away");
  });

  it.each([
    { point: null, score: undefined, want: "Near Rosewood · Ground floor" },
    { point: { x: 8150, y: 11650 + 1234.4 }, score: 5, want: "1,234 tiles away · Near Rosewood · Ground floor · Table estimate: High" },
  ])("row text with point $point", ({ point, score, want }) => {
    expect(rowText(result("r", 8150, 11650, 3, score), point, "en-US")).toBe(want);
  });

  it.each<{ mode: SortMode; chosen: string | null; want: string }>([
    { mode: "best", chosen: null, want: "Distance from map centre in straight-line tiles. Compare the trip with the relative table estimate." },
    { mode: "best", chosen: "p1", want: "Distance from ann in straight-line tiles. Compare the trip with the relative table estimate." },
    { mode: "best", chosen: "p3", want: "Distance from unavailable player in straight-line tiles. Compare the trip with the relative table estimate." },
    { mode: "map", chosen: null, want: "Straight-line tile distance from the map centre; floors are shown separately. Not a walking route." },
    { mode: "player", chosen: "p1", want: "Straight-line tile distance from the last reported player position; floors are shown separately. Not a walking route." },
    { mode: "player", chosen: "p3", want: "Choose a player with an available position. Showing best matches until then." },
  ])("note for $mode with chosen $chosen", ({ mode, chosen, want }) => {
    const reference = referenceOf(mode, chosen, availablePlayers([ann, bob, dead]), { x: 0, y: 0 });
    expect(sortNote(mode, chosen, reference)).toBe(want);
  });
});

describe("visibleResults", () => {
  // Isometric, so that the floor lifts the picture: the view is of floor 1.
  const map: MapConfig = { projection: "isometric", originX: 0, originY: 0, scaleX: 1, scaleY: 1, floorHeight: 10, centerX: 0, centerY: 0 };
  const view = { centre: { x: 0, y: 0, z: 1 }, bounds: { south: -20, north: 20, west: -20, east: 20 } };
  const at = (id: string, x: number, y: number, z: number) => ({ ...result(id, x, y, 1), poi: { ...result(id, x, y, 1).poi, z } });

  it("keeps the results on the viewed floor inside the bounds, edges included", () => {
    const list = SearchResults.of([at("inside", 5, 5, 1), at("edge", 20, 0, 1), at("other floor", 5, 5, 0), at("outside", 40, 0, 1), at("lifted out", 0, -20, 1)]);
    const visible = visibleResults(list, view, map);
    expect(ids(visible)).toEqual(["inside", "edge"]);
    // The map draws just those.
    expect(Array.from(visible.members)).toEqual([1, 1, 0, 0, 0]);
  });
});

describe("settledPoint", () => {
  const kept = { x: 100, y: 200 };
  it.each([
    ["keeps the point while the new one is within the tolerance", kept, { x: 110, y: 210 }, 16, kept],
    ["takes the new point once beyond it", kept, { x: 112, y: 212 }, 16, { x: 112, y: 212 }],
    ["follows every move without a tolerance", kept, { x: 100.5, y: 200 }, 0, { x: 100.5, y: 200 }],
    ["keeps an unchanged point without a tolerance", kept, { x: 100, y: 200 }, 0, kept],
    ["starts from the first point", null, { x: 1, y: 2 }, 16, { x: 1, y: 2 }],
    ["gives none without a point", kept, null, 16, null],
  ] as const)("%s", (_case, before, next, tolerance, want) => {
    const got = settledPoint(before, next, tolerance);
    expect(got).toEqual(want);
    if (want === kept) expect(got).toBe(kept);
  });
});
