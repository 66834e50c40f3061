// Tests of the POI categories and the labels of places.
import { describe, expect, it } from "vitest";
import { CATEGORY_NAMES, categoryStyle, mapLabel, poiLabel } from "./places";

describe("categories", () => {
  it("has 19 categories from Weapons to Other", () => {
    expect(CATEGORY_NAMES).toHaveLength(19);
    expect(CATEGORY_NAMES[0]).toBe("Weapons");
    expect(CATEGORY_NAMES[18]).toBe("Other");
  });
  it("draws unknown categories grey with a dot", () => {
    expect(categoryStyle("Medical")).toEqual({ name: "Medical", colour: "#bd7771", icon: "cross" });
    expect(categoryStyle("Spaceport")).toEqual({ colour: "#aaa", icon: "circle-dot" });
  });
  it("gives each category a picture of its own, none of them the unknown category's", () => {
    const icons = CATEGORY_NAMES.map((name) => categoryStyle(name).icon);
    expect(new Set(icons).size).toBe(CATEGORY_NAMES.length);
    expect(icons).not.toContain(categoryStyle("Spaceport").icon);
  });
});

describe("poiLabel", () => {
  it.each([
    { name: "Knox Bank", subtype: "Bank", rooms: ["pharmacy"], want: "Knox Bank" },
    { name: "", subtype: "Gas Station", rooms: [], want: "Gas Station" },
    { name: "", subtype: "", rooms: [], want: "Building" },
    { name: "Residence", subtype: "Residence", rooms: ["kitchen", "bedroom"], want: "Residence" },
    { name: "Building", subtype: "", rooms: ["storage", "PharmacyStorage"], want: "Pharmacy" },
    { name: "Office", subtype: "", rooms: ["cornerstore"], want: "Corner Store" },
    { name: "Food Supplies", subtype: "", rooms: ["bakerykitchen"], want: "Bakery" },
    { name: "Food Supplies", subtype: "", rooms: ["bakerystorage"], want: "Food Supplies" },
    { name: "Food Supplies", subtype: "", rooms: ["cafe"], want: "Cafe" },
    { name: "Food Supplies", subtype: "", rooms: ["internetcafe"], want: "Food Supplies" },
    { name: "Entertainment", subtype: "", rooms: ["furnitureshowroom2"], want: "Furniture Store" },
    // The table order decides between two matching rooms, not the room order.
    { name: "Building", subtype: "", rooms: ["grocery", "liquorstore"], want: "Liquor Store" },
    { name: "Bookstore / Library", subtype: "", rooms: ["library", "bookstore"], want: "Bookstore" },
    { name: "Warehouse / Storage", subtype: "", rooms: null, want: "Warehouse / Storage" },
  ])("$name with rooms $rooms reads '$want'", ({ name, subtype, rooms, want }) => {
    expect(poiLabel({ name, subtype, rooms })).toBe(want);
  });
});

describe("mapLabel", () => {
  it.each([
    { z: 0, floor: 0, want: "Knox Bank" },
    { z: 0, floor: 1, want: "Knox Bank · Ground floor" },
    { z: 2, floor: 1, want: "Knox Bank · Floor 2" },
    { z: -1, floor: 0, want: "Knox Bank · Floor -1" },
  ])("a POI on floor $z viewed from floor $floor reads '$want'", ({ z, floor, want }) => {
    expect(mapLabel({ name: "Knox Bank", subtype: "", rooms: [], z }, floor)).toBe(want);
  });
});
