// Tests of ordering whole loads, list fetches and feed updates.
import { describe, expect, it } from "vitest";
import { applyChanges } from "./feedMessages";
import type { World } from "./types";
import { WorldLoads, type WorldUpdate } from "./worldLoads";

/** Worlds as lists of names, updates as appending one. */
const add =
  (name: string): WorldUpdate<string[]> =>
  (world) => [...world, name];

describe("WorldLoads", () => {
  it("applies the feed's updates since a load began to the world it brings, and only those", () => {
    const loads = new WorldLoads<string[]>();
    loads.updated(add("before any load"));
    const first = loads.begin();
    loads.updated(add("a"));
    const second = loads.begin();
    loads.updated(add("b"));
    expect(loads.take(second, ["loaded"])).toEqual(["loaded", "b"]);
    // The older load, answered last, would put back a world from before the second.
    expect(loads.take(first, ["older"])).toBeNull();
    // With no load on its way the updates are not kept.
    loads.updated(add("c"));
    expect(loads.take(loads.begin(), ["next"])).toEqual(["next"]);
  });

  it.each([
    { name: "an older load answers after a newer one failed", order: ["fail 2", "take 1"], shown: ["said", "taken"] },
    { name: "a newer load fails after an older one was taken", order: ["take 1", "fail 2"], shown: ["taken", "said"] },
    { name: "an older load fails after a newer one was taken", order: ["take 2", "fail 1"], shown: ["taken", "not said"] },
  ])("reports a failure unless a later load's world was taken: $name", ({ order, shown }) => {
    const loads = new WorldLoads<string[]>();
    const started = [loads.begin(), loads.begin()];
    const outcomes = order.map((step) => {
      const [what, which] = step.split(" ");
      const load = started[Number(which) - 1];
      if (what === "take") return loads.take(load, []) === null ? "dropped" : "taken";
      return loads.failed(load) ? "said" : "not said";
    });
    expect(outcomes).toEqual(shown);
  });

  it("takes the fetches of one list in the order they began, each list on its own", () => {
    const loads = new WorldLoads<string[]>();
    const older = loads.beginPart("deaths");
    const newer = loads.beginPart("deaths");
    const markers = loads.beginPart("markers");
    expect(loads.takePart(newer, add("deaths 2"))).toBe(true);
    expect(loads.takePart(older, add("deaths 1"))).toBe(false);
    expect(loads.partFailed(older)).toBe(false);
    // An older fetch of another list is not held back by it.
    expect(loads.takePart(markers, add("markers"))).toBe(true);
    const failing = loads.beginPart("deaths");
    expect(loads.partFailed(failing)).toBe(true);
  });

  it("puts a list taken while a whole load is on its way onto it, with the feed's updates in order", () => {
    const loads = new WorldLoads<string[]>();
    const load = loads.begin();
    loads.updated(add("moved"));
    const part = loads.beginPart("deaths");
    expect(loads.takePart(part, add("deaths"))).toBe(true);
    expect(loads.take(load, ["loaded"])).toEqual(["loaded", "moved", "deaths"]);
    // With no whole load on its way nothing is kept for one.
    expect(loads.takePart(loads.beginPart("deaths"), add("again"))).toBe(true);
    expect(loads.take(loads.begin(), ["next"])).toEqual(["next"]);
  });

  it("keeps a survivor who left while the load was on its way off the loaded world", () => {
    const survivor = (id: string) => ({ id, username: id, x: 0, y: 0, z: 0 }) as unknown as World["players"][number];
    const world = { players: [survivor("p1"), survivor("p2")] } as unknown as World;
    const loads = new WorldLoads<World>();
    const load = loads.begin();
    loads.updated((shown) => applyChanges(shown, [{ kind: "left", id: "p2" }]));
    expect(loads.take(load, world)?.players.map((p) => p.id)).toEqual(["p1"]);
  });
});
