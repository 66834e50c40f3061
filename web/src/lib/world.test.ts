// Tests of reading a bootstrap into world data and keeping what a reload leaves unchanged.
import { describe, expect, it } from "vitest";
import { PAUSE_EVERY } from "./cooperative";
import { INCOMPLETE_LOOT, comparePoisWork, expandCompactLoot, keepUnchangedMap, keepUnchangedPois, loadWorld, worldFromDocument } from "./world";
import type { World } from "./types";

const entries = [
  { item: "Base.Axe", category: "Tools", score: 80, level: "High" },
  { item: "Base.Bandage", category: "Medical", score: 40, level: "Medium" },
  { item: "Base.Pills", category: "Medical", score: 10, level: "Very Low" },
];

function poi(id: string, extra: Record<string, unknown> = {}) {
  return { id, name: id, category: "Other", subtype: "", x: 1, y: 2, z: 0, source: "", rooms: [], ...extra };
}

describe("expandCompactLoot", () => {
  it("resolves tables in order and shares one list per key", () => {
    const pois = expandCompactLoot({
      pois: [poi("a", { lootKey: "k1" }), poi("b", { lootKey: "k1" }), poi("c", { lootKey: "k2" })],
      lootTables: { k1: [2, 0], k2: [1] },
      lootEntries: entries,
    });
    expect(pois[0].loot.map((l) => l.item)).toEqual(["Base.Pills", "Base.Axe"]);
    expect(pois[1].loot).toBe(pois[0].loot);
    expect(pois[2].loot).toEqual([entries[1]]);
    expect(pois[2].loot).not.toBe(pois[0].loot);
  });

  it("keeps a POI's own list without a key and gives an empty one otherwise", () => {
    const own = [entries[0]];
    const pois = expandCompactLoot({ pois: [poi("own", { loot: own }), poi("bare"), poi("blank", { lootKey: "" })] });
    expect(pois.map((p) => p.loot)).toEqual([own, [], []]);
  });

  it.each([
    { name: "missing table", tables: { other: [0] } },
    { name: "fractional index", tables: { k: [1.5] } },
    { name: "index past the end", tables: { k: [3] } },
    { name: "negative index", tables: { k: [-1] } },
    { name: "text index", tables: { k: ["0"] } },
    { name: "table not a list", tables: { k: 0 } },
    { name: "inherited name", tables: {}, key: "constructor" },
  ])("fails the load on a $name", ({ tables, key }) => {
    expect(() =>
      expandCompactLoot({ pois: [poi("p", { lootKey: key ?? "k" })], lootTables: tables, lootEntries: entries }),
    ).toThrow(new Error(INCOMPLETE_LOOT));
  });
});

const baseMap = { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 12000, centerY: 6800 };
const server = { name: "S", online: true, playerCount: 0, maxPlayers: 64, worldName: "W", build: 42, demo: true, lastIngest: "" };

describe("loadWorld", () => {
  it("asks for the compact bootstrap and defaults missing lists", async () => {
    const paths: string[] = [];
    const world = await loadWorld(async (path) => {
      paths.push(path);
      return { server, user: null, map: baseMap, pois: [poi("p", { lootKey: "k" })], lootTables: { k: [0] }, lootEntries: entries };
    });
    expect(paths).toEqual(["/bootstrap?compactLoot=1"]);
    expect(world.pois[0].loot).toEqual([entries[0]]);
    expect(world.players).toEqual([]);
    expect(world.deaths).toEqual([]);
    expect(world.safehouses).toEqual([]);
    expect(world.factions).toEqual([]);
    expect(world.markers).toEqual([]);
    expect(world.user).toBeNull();
  });

  it("passes a request failure on", async () => {
    await expect(loadWorld(async () => Promise.reject(new Error("Request failed (502)")))).rejects.toThrow("Request failed (502)");
  });

  it("refuses a document without map or server", () => {
    expect(() => worldFromDocument({ server })).toThrow();
    expect(() => worldFromDocument(null)).toThrow();
  });
});

describe("keepUnchangedMap", () => {
  const make = (map: World["map"]): World => worldFromDocument({ server, user: null, map });
  it("keeps the previous object when the new one is equal", () => {
    const first = make({ ...baseMap });
    const second = keepUnchangedMap(make({ ...baseMap }), first);
    expect(second.map).toBe(first.map);
  });
  it("takes the new object when anything differs", () => {
    const first = make({ ...baseMap });
    const changed = make({ ...baseMap, tileUrl: "/tiles/{z}/{x}/{y}.png" });
    expect(keepUnchangedMap(changed, first).map).toBe(changed.map);
    expect(keepUnchangedMap(changed, null).map).toBe(changed.map);
  });
});

describe("keepUnchangedPois", () => {
  // Each call parses anew, as a reload does: new objects, new loot lists.
  const document = (change: (pois: Record<string, unknown>[]) => void = () => {}) => {
    const pois: Record<string, unknown>[] = [
      poi("a", { lootKey: "k1", bounds: [0, 0, 2, 2] }),
      poi("b", { lootKey: "k1", rooms: ["kitchen"] }),
      poi("c", { lootKey: "k2" }),
      poi("d", { loot: [{ ...entries[2] }] }),
    ];
    change(pois);
    return JSON.parse(JSON.stringify({ server, user: null, map: baseMap, pois, lootTables: { k1: [0, 1], k2: [2] }, lootEntries: entries }));
  };
  const first = worldFromDocument(document());

  it("keeps the previous list when a reload brings the same POIs and loot", () => {
    const reloaded = worldFromDocument(document());
    expect(reloaded.pois).not.toBe(first.pois);
    const kept = keepUnchangedPois(reloaded, first);
    expect(kept.pois).toBe(first.pois);
    expect(kept.server).toBe(reloaded.server);
    expect(keepUnchangedPois(reloaded, null)).toBe(reloaded);
  });

  it.each<[string, (pois: Record<string, unknown>[]) => void]>([
    ["a moved POI", (pois) => (pois[2].x = 3)],
    ["a renamed POI", (pois) => (pois[0].name = "A")],
    ["another room", (pois) => (pois[1].rooms = ["bedroom"])],
    ["other bounds", (pois) => (pois[0].bounds = [0, 0, 2, 3])],
    ["a new field", (pois) => (pois[3].note = "")],
    ["a field fewer", (pois) => delete pois[0].source],
    ["another loot table", (pois) => (pois[1].lootKey = "k2")],
    ["another own loot entry", (pois) => (pois[3].loot = [{ ...entries[2], score: 11 }])],
    ["a POI fewer", (pois) => pois.pop()],
    ["another order", (pois) => pois.reverse()],
  ])("takes the new list for %s", (_, change) => {
    const reloaded = worldFromDocument(document(change));
    expect(keepUnchangedPois(reloaded, first).pois).toBe(reloaded.pois);
  });

  it("takes the new list when a table's entries changed", () => {
    const changed = document();
    changed.lootEntries[1].level = "High";
    const reloaded = worldFromDocument(changed);
    expect(keepUnchangedPois(reloaded, first).pois).toBe(reloaded.pois);
  });

  it.each([
    ["the same list, though an older comparison found it changed", () => {}, first.pois],
    ["a changed list, though an older comparison found it the same", (pois: Record<string, unknown>[]) => (pois[0].name = "A"), null],
  ])("compares anew when the list shown is not the one compared: %s", (_, change, kept) => {
    const older = worldFromDocument(document());
    const reloaded = worldFromDocument(document(change));
    const stale = { against: older.pois, same: kept === null };
    expect(keepUnchangedPois(reloaded, first, stale).pois).toBe(kept ?? reloaded.pois);
  });

  it("compares a long list in slices, to the same answer", () => {
    const many = (rename: number | null) =>
      worldFromDocument(
        JSON.parse(JSON.stringify({ server, map: baseMap, pois: Array.from({ length: 1000 }, (_, i) => poi(i === rename ? "renamed" : `p${i}`, { lootKey: "k1" })), lootTables: { k1: [0, 1] }, lootEntries: entries })),
      );
    const shown = many(null);
    for (const [reloaded, same] of [[many(null), true], [many(999), false]] as const) {
      const work = comparePoisWork(shown.pois, reloaded.pois);
      let pauses = 0;
      let step = work.next();
      for (; !step.done; step = work.next()) pauses++;
      expect(pauses).toBe(same ? Math.floor(1000 / PAUSE_EVERY) : Math.floor(999 / PAUSE_EVERY));
      expect(step.value).toEqual({ against: shown.pois, same });
      expect(keepUnchangedPois(reloaded, shown, step.value).pois).toBe(same ? shown.pois : reloaded.pois);
    }
  });
});
