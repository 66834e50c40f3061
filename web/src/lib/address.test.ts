import { describe, expect, it } from "vitest";
import { addressFor, readAddress, shareAddress } from "./address";
import { CATEGORY_NAMES } from "./places";

describe("readAddress", () => {
  it("opens ?z=2&categories=Food,Medical&at=10500,9800,2 on floor 2 with two categories, at the position", () => {
    expect(readAddress("?z=2&categories=Food,Medical&at=10500,9800,2", CATEGORY_NAMES)).toEqual({
      floor: 2,
      categories: ["Food", "Medical"],
      at: { x: 10500, y: 9800, z: 2 },
    });
  });

  it.each([
    { search: "", floor: 0, categories: CATEGORY_NAMES, at: null },
    { search: "?z=abc", floor: 0, categories: CATEGORY_NAMES, at: null },
    { search: "?z=-3&categories=", floor: -3, categories: [], at: null },
    { search: "?z=Infinity&at=10500,abc", floor: 0, categories: CATEGORY_NAMES, at: null },
    { search: "?categories=Food%2CTools&at=1%202", floor: 0, categories: ["Food", "Tools"], at: { x: 1, y: 2, z: 0 } },
  ])("reads '$search'", ({ search, floor, categories, at }) => {
    expect(readAddress(search, CATEGORY_NAMES)).toEqual({ floor, categories: [...categories], at });
  });
});

describe("addressFor", () => {
  it.each([
    { href: "http://h/?at=1,2,0&x=y", floor: 1, categories: ["Food", "Medical"], want: "http://h/?at=1,2,0&x=y&z=1&categories=Food,Medical" },
    { href: "http://h/map?categories=Food#k", floor: 0, categories: [...CATEGORY_NAMES], want: "http://h/map?z=0#k" },
    { href: "http://h/", floor: -1, categories: [], want: "http://h/?z=-1&categories=" },
  ])("$href → $want", ({ href, floor, categories, want }) => {
    expect(addressFor(href, floor, categories, CATEGORY_NAMES.length)).toBe(want);
  });

  it("round-trips through readAddress, an empty category list included", () => {
    for (const categories of [[], ["Food"], [...CATEGORY_NAMES]]) {
      const href = addressFor("http://h/", 3, categories, CATEGORY_NAMES.length);
      const state = readAddress(new URL(href).search, CATEGORY_NAMES);
      expect(state.categories).toEqual(categories);
      expect(state.floor).toBe(3);
    }
  });
});

describe("shareAddress", () => {
  it("sets at to the stored position and z to the item's floor", () => {
    expect(shareAddress("http://h/?z=0&categories=Food", { x: 10500.5, y: 9800, z: 2 })).toBe(
      "http://h/?z=2&categories=Food&at=10500.5,9800,2",
    );
  });
});
