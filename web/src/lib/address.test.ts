// Tests of the view read from and written into the page address.
import { describe, expect, it } from "vitest";
import { addressFor, readAddress, shareAddress, type ViewToKeep } from "./address";
import { CATEGORY_NAMES } from "./places";

const all = CATEGORY_NAMES.length;

describe("readAddress", () => {
  it("opens ?z=2&categories=Food,Medical&at=10500,9800,2 on floor 2 with two categories, at the position", () => {
    expect(readAddress("?z=2&categories=Food,Medical&at=10500,9800,2", CATEGORY_NAMES)).toEqual({
      floor: 2,
      categories: ["Food", "Medical"],
      at: { x: 10500, y: 9800, z: 2 },
      zoom: null,
      selected: null,
    });
  });

  it.each([
    { search: "", floor: 0, categories: CATEGORY_NAMES, at: null },
    { search: "?z=abc", floor: 0, categories: CATEGORY_NAMES, at: null },
    { search: "?z=", floor: 0, categories: CATEGORY_NAMES, at: null },
    { search: "?z=-3&categories=", floor: -3, categories: [], at: null },
    { search: "?z=Infinity&at=10500,abc", floor: 0, categories: CATEGORY_NAMES, at: null },
    { search: "?categories=Food%2CTools&at=1%202", floor: 0, categories: ["Food", "Tools"], at: { x: 1, y: 2, z: 0 } },
  ])("reads '$search'", ({ search, floor, categories, at }) => {
    expect(readAddress(search, CATEGORY_NAMES)).toMatchObject({ floor, categories: [...categories], at });
  });

  it.each([
    { search: "?zoom=-1.25", zoom: -1.25 },
    { search: "?zoom=", zoom: null },
    { search: "?zoom=near", zoom: null },
  ])("reads the zoom of '$search'", ({ search, zoom }) => {
    expect(readAddress(search, CATEGORY_NAMES).zoom).toBe(zoom);
  });

  it.each([
    { text: "poi:b41-12-7:3", want: { kind: "poi", id: "b41-12-7:3" } },
    { text: "player:Bob", want: { kind: "player", id: "Bob" } },
    { text: "marker%3A42", want: { kind: "marker", id: "42" } },
    { text: "poi:", want: null },
    { text: ":b1", want: null },
    { text: "b1", want: null },
    { text: "town:Rosewood", want: null },
  ])("reads the selection '$text'", ({ text, want }) => {
    expect(readAddress(`?selected=${text}`, CATEGORY_NAMES).selected).toEqual(want);
  });
});

describe("addressFor", () => {
  const view = (change: Partial<ViewToKeep>): ViewToKeep => ({
    floor: 0,
    categories: CATEGORY_NAMES,
    allCategoryCount: all,
    selected: null,
    ...change,
  });

  it.each([
    {
      href: "http://h/?at=1,2,0&x=y",
      view: view({ floor: 1, categories: ["Food", "Medical"] }),
      want: "http://h/?at=1,2,0&x=y&z=1&categories=Food,Medical",
    },
    { href: "http://h/map?categories=Food#k", view: view({}), want: "http://h/map?z=0#k" },
    { href: "http://h/", view: view({ floor: -1, categories: [] }), want: "http://h/?z=-1&categories=" },
    {
      href: "http://h/?selected=poi:a",
      view: view({ floor: 2, centre: { x: 10500.4, y: 9799.6 }, zoom: 1.23456 }),
      want: "http://h/?z=2&at=10500,9800,2&zoom=1.23",
    },
    {
      href: "http://h/?z=0",
      view: view({ selected: { kind: "player", id: "Bob Tavrin" } }),
      want: "http://h/?z=0&selected=player:Bob+Tavrin",
    },
  ])("$href → $want", ({ href, view, want }) => {
    expect(addressFor(href, view)).toBe(want);
  });

  it("round-trips every member through readAddress", () => {
    const cases: ViewToKeep[] = [
      view({ floor: 3, categories: [], centre: { x: -20, y: 7 }, zoom: -2.5, selected: { kind: "poi", id: "b:1 & 2" } }),
      view({ floor: -1, categories: ["Food"], centre: { x: 12000, y: 6800 }, zoom: 0, selected: { kind: "marker", id: "7" } }),
      view({ floor: 0, selected: null }),
    ];
    for (const kept of cases) {
      const state = readAddress(new URL(addressFor("http://h/", kept)).search, CATEGORY_NAMES);
      expect(state).toEqual({
        floor: kept.floor,
        categories: [...kept.categories],
        at: kept.centre === undefined ? null : { ...kept.centre, z: kept.floor },
        zoom: kept.zoom ?? null,
        selected: kept.selected,
      });
    }
  });
});

describe("shareAddress", () => {
  it("sets at to the stored position, z to the item's floor and names the item", () => {
    expect(shareAddress("http://h/?z=0&categories=Food&zoom=1", { kind: "poi", id: "b-7", x: 10500.5, y: 9800, z: 2 })).toBe(
      "http://h/?z=2&categories=Food&zoom=1&at=10500.5,9800,2&selected=poi:b-7",
    );
  });

  it("opens, read back, on the item with its panel", () => {
    const state = readAddress(new URL(shareAddress("http://h/", { kind: "death", id: "d/1", x: 5, y: 6, z: -1 })).search, CATEGORY_NAMES);
    expect(state).toMatchObject({ floor: -1, at: { x: 5, y: 6, z: -1 }, selected: { kind: "death", id: "d/1" } });
  });
});
