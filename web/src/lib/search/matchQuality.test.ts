// Tests of item match quality and the cache of item search info.
import { describe, expect, it } from "vitest";
import { ITEM_INFO_CACHE_LIMIT, itemInfoCacheSize, itemSearchInfo } from "./itemInfo";
import { matchQuality } from "./matchQuality";

const blowtorch = { item: "Base.BlowTorch", category: "Tools" };
const ammo = { item: "Base.Bullets9mmBox", category: "Ammunition" };
const ammoStrap = { item: "Base.AmmoStrap_Bullets", category: "Ammunition" };
const knife = { item: "Base.HuntingKnife", category: "Weapons" };

describe("matchQuality", () => {
  it.each([
    // The id, the readable name and the aliases are all exact names.
    { text: "blowtorch", entry: blowtorch, want: 3 },
    { text: "Welding torch", entry: blowtorch, want: 3 },
    { text: "propane torch", entry: blowtorch, want: 3 },
    { text: "9 mm rounds (box)", entry: ammo, want: 3 },
    { text: "Base.HuntingKnife", entry: knife, want: 3 },
    { text: "hunting knife", entry: knife, want: 3 },
    // Contained in one of them.
    { text: "torch", entry: blowtorch, want: 2 },
    { text: "knife", entry: knife, want: 2 },
    { text: "ammo", entry: ammoStrap, want: 2 },
    // Every word somewhere, the category included.
    { text: "ammo", entry: ammo, want: 1 },
    { text: "rounds box", entry: ammo, want: 2 },
    { text: "box 9mm", entry: ammo, want: 1 },
    { text: "knife weapons", entry: knife, want: 1 },
    { text: "tools torch", entry: blowtorch, want: 1 },
    // Ammunition words belong to the category "Ammunition" only.
    { text: "rounds", entry: { item: "Base.Bullets9mmBox", category: "Other" }, want: 2 },
    { text: "bullets", entry: { item: "Base.556Box", category: "Other" }, want: 0 },
    { text: "knife axe", entry: knife, want: 0 },
    { text: "", entry: knife, want: 0 },
    { text: " ?! ", entry: knife, want: 0 },
  ])("'$text' against $entry.item ($entry.category) is $want", ({ text, entry, want }) => {
    expect(matchQuality(text)(entry)).toBe(want);
  });

  it("gives only the blowtorch aliases", () => {
    expect(itemSearchInfo("Base.BlowTorch", "Tools").aliases).toEqual(["weldingtorch", "propanetorch"]);
    expect(itemSearchInfo("Base.Torch", "Tools").aliases).toEqual([]);
    expect(matchQuality("welding torch")({ item: "Base.Torch", category: "Tools" })).toBe(0);
  });
});

describe("item search info cache", () => {
  it("empties when full before adding the next entry, and keeps what it holds", () => {
    const first = itemSearchInfo("Base.CacheProbe0", "Tools");
    expect(itemSearchInfo("Base.CacheProbe0", "Tools")).toBe(first);
    for (let i = 1; itemInfoCacheSize() < ITEM_INFO_CACHE_LIMIT; i++) itemSearchInfo(`Base.CacheProbe${i}`, "Tools");
    expect(itemSearchInfo("Base.CacheProbe0", "Tools")).toBe(first);
    itemSearchInfo("Base.OneTooMany", "Tools");
    expect(itemInfoCacheSize()).toBe(1);
    expect(itemSearchInfo("Base.CacheProbe0", "Tools")).not.toBe(first);
  });
});
