// Tests of lists fetched alone, beside whole loads.
import { describe, expect, it } from "vitest";
import type { ApiRequest } from "./api";
import { worldFromDocument } from "./world";
import { UNREADABLE_WORLD, WORLD_LISTS, fetchList, listUpdate, type WorldList } from "./worldLists";
import { WorldLoads } from "./worldLoads";
import type { World } from "./types";

/** A bootstrap document in the compact form, as the server sends it. */
function bootstrap(changes: Partial<Record<WorldList, unknown[]>> = {}) {
  return {
    server: { name: "S", online: true, playerCount: 1, maxPlayers: 32, worldName: "W", build: 41, demo: false, lastIngest: "" },
    user: { id: "u1", username: "ana", role: "player", faction: "North" },
    map: { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 10, centerY: 20 },
    pois: [
      { id: "poi-1", name: "Pharmacy", category: "Medical", subtype: "pharmacy", x: 1, y: 2, z: 0, lootKey: "k1" },
      { id: "poi-2", name: "Clinic", category: "Medical", subtype: "clinic", x: 3, y: 4, z: 0, lootKey: "k1" },
    ],
    lootTables: { k1: [0] },
    lootEntries: [{ item: "Base.Bandage", category: "Medical", score: 80, level: "High" }],
    players: [{ id: "p1", username: "Ana", x: 5, y: 6, z: 0, alive: true, vehicle: false, sessionStart: "", updatedAt: "" }],
    deaths: [{ id: "d1", username: "Bo", x: 7, y: 8, z: 0, timestamp: "2024-01-01T00:00:00Z" }],
    safehouses: [{ id: "s1", name: "Home", owner: "Ana", x: 9, y: 9, z: 0, width: 5, height: 5, members: ["Ana"] }],
    factions: [{ id: "f1", name: "North", members: ["Ana"] }],
    markers: [{ id: "m1", title: "Cache", description: "", x: 1, y: 1, z: 0, type: "loot", visibility: "private" }],
    ...changes,
  };
}

/** A server holding one document: the whole of it, or one of its lists alone. */
function serving(document: Record<string, unknown>): ApiRequest {
  return async (path) => structuredClone(path.startsWith("/bootstrap") ? document : document[path.slice(1)]);
}

/** The world after the server changed: each list changed in a way the page must show. */
const changed: Record<WorldList, unknown[]> = {
  deaths: [
    { id: "d2", username: "Cy", x: 70, y: 80, z: 1, timestamp: "2024-01-02T00:00:00Z", cause: "Zombie" },
    { id: "d1", username: "Bo", x: 7, y: 8, z: 0, timestamp: "2024-01-01T00:00:00Z" },
  ],
  safehouses: [{ id: "s1", name: "Home", owner: "Ana", x: 9, y: 9, z: 0, width: 5, height: 5, members: ["Ana", "Bo"] }],
  factions: [],
  markers: [
    { id: "m1", title: "Cache", description: "", x: 1, y: 1, z: 0, type: "loot", visibility: "private" },
    { id: "m2", title: "Camp", description: "by the river", x: 2, y: 3, z: 0, type: "camp", visibility: "team" },
  ],
};

describe("a list fetched alone", () => {
  it.each(WORLD_LISTS)("gives the world a reload would give when %s changed", async (name) => {
    const shown = worldFromDocument(structuredClone(bootstrap()));
    const after = bootstrap({ [name]: changed[name] });
    const updated = listUpdate(name, await fetchList(serving(after), name))(shown);
    expect(updated).toEqual(worldFromDocument(await serving(after)("/bootstrap?compactLoot=1")));
    // Nothing else is rebuilt: the map view and the search keep their objects.
    expect(updated.pois).toBe(shown.pois);
    expect(updated.map).toBe(shown.map);
  });

  it.each([
    { name: "an object", answer: { deaths: [] } },
    { name: "null", answer: null },
  ])("fails when the answer is $name", async ({ answer }) => {
    await expect(fetchList(async () => answer, "deaths")).rejects.toThrow(UNREADABLE_WORLD);
  });
});

describe("lists and whole loads on their way together", () => {
  it("puts a list fetched while an older whole world was on its way onto that world", async () => {
    const before = bootstrap();
    const after = bootstrap({ deaths: changed.deaths });
    const loads = new WorldLoads<World>();
    const whole = loads.begin();
    const part = loads.beginPart("deaths");
    const update = listUpdate("deaths", await fetchList(serving(after), "deaths"));
    expect(loads.takePart(part, update)).toBe(true);
    // The whole world was made before the death and comes last: the death stays.
    const taken = loads.take(whole, worldFromDocument(structuredClone(before)));
    expect(taken).toEqual(worldFromDocument(structuredClone(after)));
  });

  it("drops a list asked for before a whole world that was taken first", async () => {
    const older = bootstrap();
    const newer = bootstrap({ markers: changed.markers });
    const loads = new WorldLoads<World>();
    const part = loads.beginPart("markers");
    const whole = loads.begin();
    const taken = loads.take(whole, worldFromDocument(structuredClone(newer)));
    expect(taken).toEqual(worldFromDocument(structuredClone(newer)));
    expect(loads.takePart(part, listUpdate("markers", await fetchList(serving(older), "markers")))).toBe(false);
    expect(loads.partFailed(part)).toBe(false);
  });

  it("does not put an older list onto a newer whole world it was answered during", async () => {
    const loads = new WorldLoads<World>();
    const part = loads.beginPart("factions");
    const whole = loads.begin();
    // The list asked for first is answered while the whole world is still on its way.
    expect(loads.takePart(part, listUpdate("factions", changed.factions as World["factions"]))).toBe(true);
    const newer = bootstrap({ factions: [{ id: "f2", name: "South", members: [] }] });
    expect(loads.take(whole, worldFromDocument(structuredClone(newer)))?.factions).toEqual(newer.factions);
  });
});
