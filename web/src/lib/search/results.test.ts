// Tests of a search's results and the POIs the map draws.
import { describe, expect, it } from "vitest";
import type { POI } from "../types";
import { matchTest, SearchResults } from "./results";

const poi = (id: string) => ({ id, name: id, category: "Tools", subtype: "", x: 0, y: 0, z: 0, loot: [] }) as POI;
const list = [poi("a"), poi("b"), poi("c")];

describe("matchTest", () => {
  it("tests nothing without matches", () => {
    expect(matchTest(null, list)).toBeNull();
  });

  it("reads the mask by position for the list the matches belong to", () => {
    const test = matchTest({ list, mask: Uint8Array.of(0, 3, 1) }, list)!;
    expect(list.map((p, i) => test(p, i))).toEqual([false, true, true]);
  });

  it("goes by id for another list (a reload whose own search has not completed)", () => {
    const reloaded = [poi("c"), poi("x"), poi("a"), poi("b")];
    const test = matchTest({ list, mask: Uint8Array.of(1, 0, 2) }, reloaded)!;
    expect(reloaded.map((p, i) => test(p, i))).toEqual([true, false, true, false]);
  });
});

describe("SearchResults", () => {
  it("lists every POI of a blank search in list order, without items and without pauses", () => {
    const every = SearchResults.everyPoi(list);
    expect(every.slice()).toEqual(list.map((p) => ({ poi: p, item: null, quality: 0 })));
    expect(every.hasItem).toBe(false);
    expect(Array.from(every.members)).toEqual([1, 1, 1]);
  });
});
