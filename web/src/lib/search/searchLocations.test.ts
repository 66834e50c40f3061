// Tests of location search, its typed-array results and its slicing.
import { describe, expect, it } from "vitest";
import type { Loot, POI } from "../types";
import { runSliced, sortIntsPaced, timed } from "../cooperative";
import { existingIndex, prepareSearchIndex } from "./searchIndex";
import { SearchResults } from "./results";
import { compareResults, searchLocations, searchWork, type SearchResult } from "./searchLocations";
import { matchQuality } from "./matchQuality";
import { normalizeSearch } from "./normalize";
import { nearestTown, splitTownSuffix } from "./towns";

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
const search = async (text: string, list: POI[] = pois) => (await searchLocations(list, text, never))!.slice();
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
    dropped.return(SearchResults.of([]));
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

/**
 * The rules of the search written out plainly, one result object per match, sorted with
 * compareResults: what the typed arrays of searchWork must reproduce. Matched entries are
 * compared by quality and score (the entry kept on a full tie may differ, its order cannot).
 */
function plainSearch(list: readonly POI[], text: string): SearchResult[] {
  if (text.trim() === "") return list.map((p) => ({ poi: p, item: null, quality: 0 }));
  const { itemText, town } = splitTownSuffix(text);
  const key = normalizeSearch(itemText);
  if (key === "" && town === null) return [];
  const quality = matchQuality(itemText);
  const found: SearchResult[] = [];
  for (const p of list) {
    let best: Loot | null = null;
    let bestQuality = 0;
    for (const entry of p.loot) {
      const q = quality(entry);
      if (q > 0 && (best === null || q > bestQuality || (q === bestQuality && entry.score > best.score))) {
        best = entry;
        bestQuality = q;
      }
    }
    const textMatch = key === "" ? town !== null : normalizeSearch(`${p.name} ${p.category} ${p.subtype}`).includes(key);
    if ((textMatch || best !== null) && (town === null || nearestTown(p) === town)) {
      found.push({ poi: p, item: best, quality: textMatch ? 4 : bestQuality });
    }
  }
  return found.sort(compareResults);
}

describe("results as typed arrays", () => {
  // A crowded list: ids whose locale order differs from their code order, shared and own loot
  // lists with tied scores, names that match and names that do not, around Rosewood and far.
  let seed = 11;
  const random = (n: number) => (seed = (seed * 16807) % 2147483647) % n;
  const itemNames = ["Axe", "HandAxe", "WoodAxe", "Hammer", "Saw", "Axe1", "Pickaxe"];
  const entry = () => loot(`Base.${itemNames[random(itemNames.length)]}`, random(3) === 0 ? "Melee weapons" : "Tools", random(4) * 25);
  const shared = Array.from({ length: 12 }, () => Array.from({ length: 1 + random(4) }, entry));
  const names = ["Shed", "Axe Depot", "Hardware Store", "Battleaxe Club", "Garden Centre", ""];
  const crowd = Array.from({ length: 1500 }, (_, i) => {
    const id = `${["b", "B", "a", "ä", "A"][random(5)]}${random(40)}:${i}`;
    const list = random(4) === 0 ? Array.from({ length: random(3) }, entry) : shared[random(shared.length)];
    const near = random(2) === 0;
    return poi(id, names[random(names.length)], near ? 8000 + random(400) : 20000 + random(400), near ? 11500 + random(400) : 2000, list);
  });
  const plainRows = (results: SearchResult[]) => results.map((r) => [r.poi.id, r.quality, r.item?.score ?? null]);

  it.each(["axe", "hand axe", "hammer", "axe near rosewood", "rosewood", "club", "zzz", " "])("'%s': the order and matches of the plain rules", async (text) => {
    const results = (await searchLocations(crowd, text, never))!;
    const plain = plainSearch(crowd, text);
    expect(plainRows(results.slice())).toEqual(plainRows(plain));
    if (text.trim() !== "") {
      // The mask the map draws from holds exactly the matches.
      const matched = new Set(plain.map((r) => r.poi));
      expect(Array.from(results.members, (m, p) => [crowd[p].id, m !== 0])).toEqual(crowd.map((p) => [p.id, matched.has(p)]));
    }
  });

  it("gives the row objects of any stretch, and whether any has an item", async () => {
    const results = (await searchLocations(pois, "axe", never))!;
    expect(results.length).toBe(7);
    expect(results.slice(1, 3)).toEqual([results.at(1), results.at(2)]);
    expect(results.slice(5, 99).map((r) => r.poi.id)).toEqual(["wp:1", "rw:4"]);
    expect(results.slice(9)).toEqual([]);
    expect(results.at(0)).toEqual({ poi: pois[4], item: null, quality: 4 });
    expect(results.hasItem).toBe(true);
    expect((await searchLocations(pois, "range", never))!.hasItem).toBe(false);
    expect((await searchLocations(pois, "", never))!.hasItem).toBe(false);
  });

  it("keeps its data in a new order or a subset, with the mask of the subset", () => {
    const results = SearchResults.of([
      { poi: pois[0], item: hardware[0], quality: 3 },
      { poi: pois[1], item: null, quality: 4 },
      { poi: pois[2], item: shed[0], quality: 2 },
    ]);
    const reversed = results.reordered(Int32Array.of(2, 1, 0));
    expect(reversed.slice()).toEqual(results.slice().reverse());
    const some = results.subset(Int32Array.of(2, 0));
    expect(some.slice()).toEqual([results.at(2), results.at(0)]);
    expect(Array.from(some.members)).toEqual([1, 0, 1]);
    expect(Array.from(results.members)).toEqual([1, 1, 1]);
  });
});

describe("cooperative work", () => {
  it("pauses a sort every 256 comparisons", () => {
    const list = Int32Array.from({ length: 1000 }, (_, i) => 1000 - i);
    let comparisons = 0;
    const work = sortIntsPaced(list, (a, b) => (comparisons++, a - b));
    let pauses = 0;
    while (!work.next().done) pauses++;
    expect(pauses).toBe(Math.floor(comparisons / 256));
    expect(list[0]).toBe(1);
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
    const keys = Array.from({ length: size }, () => random());
    const items = Int32Array.from(keys, (_, i) => i);
    const expected = Array.from(items).sort((a, b) => keys[a] - keys[b]);
    const work = sortIntsPaced(items, (a, b) => keys[a] - keys[b]);
    let step = work.next();
    while (!step.done) step = work.next();
    expect(step.value).toBe(items);
    expect(Array.from(items)).toEqual(expected);
  });
});
