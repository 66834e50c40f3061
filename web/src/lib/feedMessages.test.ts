// Tests of reading both feed protocols' messages and applying their changes.
import { describe, expect, it } from "vitest";
import { FeedDecoder, applyChanges, type FeedAction, type WorldChange } from "./feedMessages";
import type { Player, World } from "./types";

function player(id: string, extra: Partial<Player> = {}): Player {
  return { id, username: id, x: 1, y: 2, z: 0, alive: true, vehicle: false, sessionStart: "", updatedAt: "", ...extra };
}

function world(players: Player[]): World {
  return {
    server: { name: "S", online: false, playerCount: 1, maxPlayers: 64, worldName: "W", build: 42, demo: true, lastIngest: "" },
    user: null,
    map: { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 0, centerY: 0 },
    pois: [],
    players,
    deaths: [],
    safehouses: [],
    factions: [],
    markers: [],
  };
}

const line = (type: string, data: unknown) => JSON.stringify({ type, data });
/** One event as the per-event feed frames it: the object and a newline. */
const frame = (type: string, data: unknown) => `${line(type, data)}\n`;

function changesOf(actions: FeedAction[]): WorldChange[] {
  return actions.flatMap((action) => (action.kind === "change" ? [action.change] : []));
}

/** The world after one message, with the reloads and refreshes it asked for. */
function receive(decoder: FeedDecoder, current: World, text: string) {
  const actions = decoder.actions(text);
  return { world: applyChanges(current, changesOf(actions)), others: actions.filter((a) => a.kind !== "change") };
}

describe("one event per message", () => {
  const legacy = () => new FeedDecoder(false);

  it("merges a position into a known player, changing only the members it carries", () => {
    const before = world([player("a", { health: 80, faction: "F" }), player("b")]);
    const { world: after, others } = receive(legacy(), before, frame("player.position", { id: "a", x: 50, y: 60 }));
    expect(others).toEqual([]);
    expect(after.players[0]).toEqual({ ...before.players[0], x: 50, y: 60 });
    expect(after.players[1]).toBe(before.players[1]);
    expect(before.players[0].x).toBe(1);
  });

  it.each(["player.position", "player.state", "player.joined"])("%s for an unknown id appends the player", (type) => {
    const { world: after } = receive(legacy(), world([player("a")]), frame(type, player("new", { x: 9 })));
    expect(after.players.map((p) => p.id)).toEqual(["a", "new"]);
    expect(after.players[1].x).toBe(9);
  });

  it("removes the player named by player.left, and a left for an unknown id changes nothing", () => {
    const before = world([player("a"), player("b")]);
    expect(receive(legacy(), before, frame("player.left", { id: "a" })).world.players.map((p) => p.id)).toEqual(["b"]);
    expect(receive(legacy(), before, frame("player.left", { id: "zz" })).world).toBe(before);
  });

  it("merges server.state into the server status", () => {
    const { world: after } = receive(legacy(), world([]), frame("server.state", { online: true, playerCount: 6 }));
    expect(after.server).toMatchObject({ name: "S", online: true, playerCount: 6, demo: true });
  });

  it("takes a member left out of a later frame as the world's, not the connection's earlier frame", () => {
    // An older server sends whole players; a member it leaves out was never completed from memory.
    const decoder = legacy();
    let shown = receive(decoder, world([]), frame("player.joined", player("a", { health: 90 }))).world;
    shown = { ...shown, players: [player("a", { health: 30 })] };
    shown = receive(decoder, shown, frame("player.position", { id: "a", x: 7 })).world;
    expect(shown.players[0]).toMatchObject({ x: 7, health: 30 });
  });

  it.each([
    { data: { deaths: true }, lists: ["deaths"] },
    { data: { safehouses: true }, lists: ["safehouses"] },
    { data: { factions: true }, lists: ["factions"] },
    { data: { markers: true }, lists: ["markers"] },
    { data: { deaths: true, safehouses: true }, lists: ["deaths", "safehouses"] },
  ])("world.updated naming $lists asks for those lists alone", ({ data, lists }) => {
    expect(legacy().actions(frame("world.updated", data))).toEqual([{ kind: "refresh", lists }]);
  });

  it.each([
    { name: "the catalog, whose loot comes compact only in the whole world", data: { catalog: true } },
    { name: "the end of the demo", data: { demoReplaced: true } },
    { name: "a change it does not know", data: { map: true } },
    { name: "a known list beside an unknown change", data: { deaths: true, map: true } },
    { name: "a list not set to true", data: { deaths: false } },
    { name: "nothing", data: {} },
    { name: "no object", data: null },
    { name: "a list of names", data: ["deaths"] },
  ])("world.updated naming $name asks for the whole world", ({ data }) => {
    expect(legacy().actions(frame("world.updated", data))).toEqual([{ kind: "reload", authChanged: false }]);
  });

  it("auth.changed asks for a reload with a new viewer", () => {
    expect(legacy().actions(frame("auth.changed", null))).toEqual([{ kind: "reload", authChanged: true }]);
  });

  it.each([
    { name: "text that is not JSON", text: "{oops" },
    { name: "a JSON number", text: "7" },
    { name: "an unknown type", text: frame("player.teleported", { id: "a" }) },
    { name: "player data that is not an object", text: frame("player.position", [1, 2]) },
    { name: "null data", text: frame("server.state", null) },
    { name: "an empty message", text: "" },
  ])("ignores $name", ({ text }) => {
    expect(legacy().actions(text)).toEqual([]);
  });
});

describe("one message per publication", () => {
  const whole = player("a", { username: "Ana", x: 10, y: 20, z: 0, health: 100, faction: "Reds", vehicle: false });

  // Each step is one message; `want` is player a as the world holds it after it (null: gone).
  const steps: { name: string; events: [string, unknown][]; want: Partial<Player> | null }[] = [
    { name: "a join is whole", events: [["player.joined", whole]], want: whole },
    { name: "a move carries the position alone", events: [["player.position", { id: "a", x: 11 }]], want: { ...whole, x: 11 } },
    { name: "a state change carries its members alone", events: [["player.state", { id: "a", health: 40, vehicle: true }]], want: { ...whole, x: 11, health: 40, vehicle: true } },
    { name: "two moves in one publication, the last one wins", events: [["player.position", { id: "a", y: 21 }], ["player.position", { id: "a", y: 22, z: 1 }]], want: { ...whole, x: 11, y: 22, z: 1, health: 40, vehicle: true } },
    { name: "a member sent as null is gone", events: [["player.state", { id: "a", faction: null, health: null }]], want: { ...player("a", { username: "Ana", x: 11, y: 22, z: 1, vehicle: true }) } },
    { name: "nothing but the id changes nothing", events: [["player.state", { id: "a" }]], want: { ...player("a", { username: "Ana", x: 11, y: 22, z: 1, vehicle: true }) } },
    { name: "a leave removes the player", events: [["player.left", { id: "a" }]], want: null },
    // After a leave the next frame is whole again: nothing of the frames before it comes back.
    { name: "the first frame after a leave stands alone", events: [["player.position", { ...player("a", { username: "Ana", x: 30 }) }]], want: player("a", { username: "Ana", x: 30 }) },
    { name: "a join replaces every member", events: [["player.joined", { ...whole, health: 75 }]], want: { ...whole, health: 75 } },
  ];

  it("rebuilds whole players from frames that leave out unchanged members", () => {
    const decoder = new FeedDecoder(true);
    const other = player("b", { username: "Bo", health: 60 });
    let shown = receive(decoder, world([]), frame("player.joined", other)).world;
    for (const step of steps) {
      const message = step.events.map(([type, data]) => line(type, data)).join("\n") + "\n";
      shown = receive(decoder, shown, message).world;
      const got = shown.players.find((p) => p.id === "a") ?? null;
      expect(got, step.name).toEqual(step.want);
      // Another player's frames are not mixed in.
      expect(shown.players.find((p) => p.id === "b"), step.name).toEqual(other);
    }
  });

  it("completes a frame from the connection's frames even where the world was loaded afresh", () => {
    // A bootstrap that does not hold the player (it was hidden then) must not leave a player with
    // only an id and a position.
    const decoder = new FeedDecoder(true);
    receive(decoder, world([]), frame("player.joined", whole));
    const { world: after } = receive(decoder, world([]), frame("player.state", { id: "a", health: 5 }));
    expect(after.players).toEqual([{ ...whole, health: 5 }]);
  });

  it("puts a whole frame in place of the world's record, dropping members the frame does not have", () => {
    const loaded = world([{ ...whole, vehicleType: "Van" }]);
    const { world: after } = receive(new FeedDecoder(true), loaded, frame("player.position", whole));
    expect(after.players).toEqual([whole]);
  });

  it("a connection's decoder starts with no frames", () => {
    const decoder = new FeedDecoder(true);
    receive(decoder, world([]), frame("player.joined", whole));
    const fresh = new FeedDecoder(true);
    expect(changesOf(fresh.actions(frame("player.position", { id: "a", x: 3 })))).toEqual([{ kind: "player", fields: { id: "a", x: 3 }, whole: true }]);
  });

  it("reads every line of a message in order, skipping a line that does not parse", () => {
    const message = [
      line("player.left", { id: "b" }),
      "{broken",
      line("player.joined", whole),
      line("world.updated", { deaths: true }),
      line("server.state", { playerCount: 1 }),
      "",
    ].join("\n");
    expect(new FeedDecoder(true).actions(message)).toEqual([
      { kind: "change", change: { kind: "left", id: "b" } },
      { kind: "change", change: { kind: "player", fields: whole, whole: true } },
      { kind: "refresh", lists: ["deaths"] },
      { kind: "change", change: { kind: "server", fields: { playerCount: 1 } } },
    ]);
  });
});

describe("applyChanges", () => {
  it("gives the world that applying the changes one by one gives", () => {
    const start = world([player("a"), player("b"), player("c")]);
    const changes: WorldChange[] = [
      { kind: "player", fields: { id: "b", x: 5 } },
      { kind: "left", id: "a" },
      { kind: "player", fields: { ...player("d") } },
      { kind: "server", fields: { playerCount: 3 } },
      { kind: "player", fields: { id: "a", username: "again" } },
      { kind: "left", id: "c" },
      { kind: "player", fields: { id: "b", y: 6 } },
      { kind: "player", fields: { ...player("b", { x: 40 }) }, whole: true },
      { kind: "left", id: "d" },
      { kind: "player", fields: { ...player("d", { x: 8 }) } },
    ];
    const oneByOne = changes.reduce((shown, change) => applyChanges(shown, [change]), start);
    const together = applyChanges(start, changes);
    expect(together).toEqual(oneByOne);
    expect(together.players.map((p) => p.id)).toEqual(["b", "a", "d"]);
    expect(start.players.map((p) => p.id)).toEqual(["a", "b", "c"]);
  });

  it("keeps the world and its lists when nothing changes, and the players when only the server does", () => {
    const start = world([player("a")]);
    expect(applyChanges(start, [])).toBe(start);
    expect(applyChanges(start, [{ kind: "left", id: "nobody" }]).players).toBe(start.players);
    const serverOnly = applyChanges(start, [{ kind: "server", fields: { online: true } }]);
    expect(serverOnly.players).toBe(start.players);
    expect(serverOnly.server.online).toBe(true);
  });
});
