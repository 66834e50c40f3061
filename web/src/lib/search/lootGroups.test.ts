// Tests of a place's loot grouped by useful category.
import { describe, expect, it } from "vitest";
import type { Loot } from "../types";
import { groupLoot, usefulCategories } from "./lootGroups";

const loot = (item: string, category: string, score: number): Loot => ({ item, category, score, level: "Medium" });

describe("usefulCategories", () => {
  it.each([
    { category: "Fuel", rooms: [], want: ["Fuel & vehicle parts", "Tools"] },
    { category: "Military", rooms: [], want: ["Firearms", "Ammunition", "Gun accessories", "Medical", "Camping"] },
    { category: "Farm", rooms: ["bar"], want: ["Farming", "Tools", "Food"] },
    { category: "Entertainment", rooms: ["bar", "bathroom"], want: ["Drinks", "Food", "Cooking"] },
    { category: "Other", rooms: ["CafeKitchen"], want: ["Drinks", "Food", "Cooking"] },
    // Exactly these room names, not names that merely begin with them.
    { category: "Entertainment", rooms: ["barn"], want: "general" },
    { category: "Residential", rooms: null, want: "general" },
  ])("$category with rooms $rooms", ({ category, rooms, want }) => {
    const got = usefulCategories({ category, rooms });
    if (want === "general") {
      expect(got).toHaveLength(16);
      expect(got.slice(0, 3)).toEqual(["Tools", "Building materials", "Medical"]);
      expect(got.at(-1)).toBe("Cooking");
    } else {
      expect(got).toEqual(want);
    }
  });
});

describe("groupLoot", () => {
  it("puts a fuel station's useful groups first in their order, low-interest groups last, each part by name", () => {
    const groups = groupLoot({
      category: "Fuel",
      rooms: ["gasstore"],
      loot: [
        loot("Base.Crisps", "Food", 40),
        loot("Base.Rag", "Unclassified", 10),
        loot("Base.Hammer", "Tools", 20),
        loot("Base.Bleach", "Cleaning & hygiene", 5),
        loot("Base.PetrolCan", "Fuel & vehicle parts", 30),
        loot("Base.Pop", "Drinks", 60),
        loot("Base.Lighter", "Camping", 50),
      ],
    });
    expect(groups.map((g) => [g.category, g.useful])).toEqual([
      ["Fuel & vehicle parts", true],
      ["Tools", true],
      ["Camping", false],
      ["Drinks", false],
      ["Food", false],
      ["Cleaning & hygiene", false],
      ["Unclassified", false],
    ]);
  });

  it("orders each group's items by score, then by name, and keeps the POI's list as it was", () => {
    const list = [loot("Base.Saw", "Tools", 20), loot("Base.Axe", "Tools", 20), loot("Base.Hammer", "Tools", 70), loot("Base.Nails", "Building materials", 90)];
    const before = [...list];
    const [tools, materials] = groupLoot({ category: "Tools", rooms: [], loot: list });
    expect(tools.items.map((e) => e.item)).toEqual(["Base.Hammer", "Base.Axe", "Base.Saw"]);
    expect(materials.items.map((e) => e.item)).toEqual(["Base.Nails"]);
    expect(list).toEqual(before);
  });

  it("gives a bar's drinks, food and cooking as its useful groups", () => {
    const groups = groupLoot({
      category: "Entertainment",
      rooms: ["bar"],
      loot: [loot("Base.Pan", "Cooking", 5), loot("Base.Book", "Books & maps", 50), loot("Base.Crisps", "Food", 40), loot("Base.BeerBottle", "Drinks", 60)],
    });
    expect(groups.map((g) => [g.category, g.useful])).toEqual([
      ["Drinks", true],
      ["Food", true],
      ["Cooking", true],
      ["Books & maps", false],
    ]);
  });

  it("has no groups without loot", () => {
    expect(groupLoot({ category: "Food", rooms: [], loot: [] })).toEqual([]);
  });
});
