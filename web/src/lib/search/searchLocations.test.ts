import { describe, expect, it } from "vitest";
import type { Loot, POI } from "../types";
import { runSliced, sortPaced, timed } from "../cooperative";
import { existingIndex, prepareSearchIndex } from "./searchIndex";
import { searchLocations, searchWork, type SearchResult } from "./searchLocations";

const loot = (item: string, category: string, score: number): Loot => ({ item, category, score, level: "Medium" });

// Rosewood is at (8150, 11650), West Point at (11650, 6850).
const hardware = [loot("Base.Axe", "Tools", 30), loot("Base.Hammer", "Tools", 80)];
const fireStation = [loot("Base.Axe", "Tools", 60), loot("Base.HandAxe", "Tools", 90)];
const shed = [loot("Base.HandAxe", "Tools", 95)];
const poi = (id: string, name: string, x: number, y: number, list: Loot[], category = "Tools"): POI => ({
  id,
  name,
  category,
  subtype: name,
  x,
  y,
  z: 0,
  rooms: [],
  loot: list,
});
const pois: POI[] = [
  poi("rw:3", "Hardware Store", 8100, 11600, hardware),
  poi("rw:1", "Fire Station", 8200, 11700, fireStation, "Fire"),
  // Same room set as rw:3: the same loot list object.
  poi("rw:2", "Hardware Store", 8300, 11500, hardware),
  poi("rw:4", "Garden Shed", 8000, 11800, shed, "Farm"),
  poi("rw:5", "Axe Throwing Range", 8150, 11650, [], "Entertainment"),
  poi("wp:1", "Hardware Store", 11600, 6800, hardware),
  poi("far:1", "Cabin", 30000, 30000, fireStation, "Residential"),
];

const never = new AbortController().signal;
const search = async (text: string, list: POI[] = pois) => (await searchLocations(list, text, never))!;
const rows = (results: SearchResult[]) => results.map((r) => [r.poi.id, r.quality, r.item?.item ?? null]);

describe("searchLocations", () => {
  it("gives every POI in list order for a blank text", async () => {
    expect(rows(await search("  "))).toEqual(pois.map((p) => [p.id, 0, null]));
  });

  it("gives nothing for a text without letters or digits and no town", async () => {
    expect(await search("?!")).toEqual([]);
  });

  it("ranks name matches, then exact item names, then contained names, each by score, then id", async () => {
    expect(rows(await search("axe"))).toEqual([
      ["rw:5", 4, null],
      ["far:1", 3, "Base.Axe"],
      ["rw:1", 3, "Base.Axe"],
      ["rw:2", 3, "Base.Axe"],
      ["rw:3", 3, "Base.Axe"],
      ["wp:1", 3, "Base.Axe"],
      ["rw:4", 2, "Base.HandAxe"],
    ]);
  });

  it("keeps to the named town, with or without 'near'", async () => {
    const near = rows(await search("axe near rosewood"));
    expect(near.map((r) => r[0])).toEqual(["rw:5", "rw:1", "rw:2", "rw:3", "rw:4"]);
    expect(rows(await search("axe rosewood"))).toEqual(near);
    expect(rows(await search("axe in west point"))).toEqual([["wp:1", 3, "Base.Axe"]]);
  });

  it("gives every building near a town named alone, and none for a town without buildings near it", async () => {
    expect(rows(await search("rosewood"))).toEqual(["rw:1", "rw:2", "rw:3", "rw:4", "rw:5"].map((id) => [id, 4, null]));
    expect(await search("louisville")).toEqual([]);
  });

  it("shares one matched entry between the buildings of one loot list", async () => {
    const results = await search("hammer");
    expect(results.map((r) => r.poi.id)).toEqual(["rw:2", "rw:3", "wp:1"]);
    expect(new Set(results.map((r) => r.item)).size).toBe(1);
    expect(results[0].item).toBe(hardware[1]);
  });

  it("orders ids the locale's way on a full tie", async () => {
    const list = [poi("Beta", "Shed", 0, 0, shed), poi("alpha", "Shed", 0, 0, shed)];
    expect((await search("hand axe", list)).map((r) => r.poi.id)).toEqual(["alpha", "Beta"]);
  });

  it("builds the index once per POI list, and anew for a new list", async () => {
    const list = [...pois];
    await search("axe", list);
    const index = existingIndex(list);
    expect(index?.groupCount).toBe(4);
    await search("hammer", list);
    expect(existingIndex(list)).toBe(index);
    const reloaded = [...pois];
    await search("axe", reloaded);
    expect(existingIndex(reloaded)).not.toBe(index);
  });

  it("matches names in every part of a long list, at the edges of each stretch of 256 texts", async () => {
    // Names matching "axe" sit first and last in a stretch, next to an empty text, and as the
    // list's last POI; a name matching twice counts once.
    const named = new Map([
      [0, "Axe Range"],
      [254, ""],
      [255, "Axeman Lodge"],
      [256, "Axe Axe Depot"],
      [257, ""],
      [511, "Saxe Hall"],
      [599, "Battleaxe Club"],
    ]);
    const list = Array.from({ length: 600 }, (_, i) => {
      const name = named.get(i) ?? "Shed";
      return { ...poi(`p:${String(i).padStart(3, "0")}`, name, 0, 0, []), category: name === "" ? "" : "Farm", subtype: "" };
    });
    const found = (await search("axe", list)).map((r) => [r.poi.id, r.quality]);
    expect(found).toEqual(["p:000", "p:255", "p:256", "p:511", "p:599"].map((id) => [id, 4]));
    expect(await search("shed", list)).toHaveLength(600 - named.size);
  });

  it("gives nothing and keeps no half-built index when aborted", async () => {
    const list = Array.from({ length: 2000 }, (_, i) => poi(`p:${i}`, "Shed", 0, 0, [loot(`Base.Item${i}`, "Tools", 1)]));
    const controller = new AbortController();
    let pauses = 0;
    const pause = async () => {
      if (++pauses === 2) controller.abort();
    };
    let clock = 0;
    const result = await searchLocations(list, "item", controller.signal, { now: () => (clock += 1), pause });
    expect(result).toBeNull();
    expect(existingIndex(list)).toBeUndefined();
    expect(await search("item", list)).toHaveLength(2000);
  });

  it("takes an interrupted index build up where it stopped, and builds ahead of the first search", async () => {
    const shedList = () => Array.from({ length: 2000 }, (_, i) => poi(`p:${i}`, "Shed", 0, 0, [loot(`Base.Item${i}`, "Tools", 1)]));
    const pausesOf = (work: Generator) => {
      let pauses = 0;
      while (!work.next().done) pauses++;
      return pauses;
    };
    const fresh = pausesOf(searchWork(shedList(), "item"));

    // A search dropped after five pauses of the build leaves them done for the next one.
    const list = shedList();
    const dropped = searchWork(list, "item");
    for (let i = 0; i < 5; i++) dropped.next();
    dropped.return([]);
    expect(existingIndex(list)).toBeUndefined();
    expect(pausesOf(searchWork(list, "item"))).toBe(fresh - 5);

    const prepared = shedList();
    await prepareSearchIndex(prepared, never);
    expect(existingIndex(prepared)).toBeDefined();
    expect(rows(await search("item", prepared))).toEqual(rows(await search("item", shedList())));
    const abandoned = new AbortController();
    abandoned.abort();
    const notPrepared = shedList();
    await prepareSearchIndex(notPrepared, abandoned.signal);
    expect(existingIndex(notPrepared)).toBeUndefined();
  });
});

describe("cooperative work", () => {
  it("pauses the work every 256 steps", () => {
    const list = Array.from({ length: 1000 }, (_, i) => poi(`p:${i}`, "Shed", 0, 0, []));
    const work = searchWork(list, " ");
    let pauses = 0;
    while (!work.next().done) pauses++;
    expect(pauses).toBe(3);
  });

  it("hands the browser a turn once a slice has taken 5 ms, and stops at a pause when aborted", async () => {
    let clock = 0;
    function* steps() {
      for (let i = 0; i < 10; i++) {
        clock += 2;
        yield;
      }
      return "done";
    }
    const turns: number[] = [];
    const result = await runSliced(steps(), never, { now: () => clock, pause: async () => void turns.push(clock) });
    expect(result).toBe("done");
    expect(turns).toEqual([6, 12, 18]);

    const controller = new AbortController();
    clock = 0;
    const aborted = await runSliced(steps(), controller.signal, { now: () => clock, pause: async () => controller.abort() });
    expect(aborted).toBeNull();
    expect(clock).toBe(6);
  });

  it("counts the time the work runs, not the turns the browser takes between slices", async () => {
    let clock = 0;
    function* steps() {
      for (let i = 0; i < 10; i++) {
        clock += 2;
        yield;
      }
      return "done";
    }
    const pause = async () => void (clock += 100);
    const result = await runSliced(timed(steps(), () => clock), never, { now: () => clock, pause });
    expect(result).toEqual({ value: "done", busyMs: 20 });
    expect(clock).toBe(320);
  });

  it.each([0, 1, 2, 255, 256, 257, 1000])("sorts %i items like a stable sort", (size) => {
    let seed = size + 1;
    const random = () => (seed = (seed * 16807) % 2147483647) % 10;
    const items = Array.from({ length: size }, (_, i) => ({ key: random(), order: i }));
    const expected = [...items].sort((a, b) => a.key - b.key);
    const work = sortPaced(items, (a, b) => a.key - b.key);
    let step = work.next();
    while (!step.done) step = work.next();
    expect(step.value).toEqual(expected);
    expect(items).toEqual(expected);
  });
});
