import { describe, expect, it } from "vitest";
import { LiveFeed, feedAction, feedUrl, type FeedSocket } from "./feed";
import { recordedTimers } from "./recordedTimers";
import type { Connection, Player, World } from "./types";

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

const message = (type: string, data: unknown) => JSON.stringify({ type, data });

/** What the shell does with a message: reload flags, or the world after the update. */
function applyFeedMessage(current: World | null, text: string) {
  const action = feedAction(text);
  if (action === null || action.kind === "refresh") return { world: current, reload: false, authChanged: false };
  if (action.kind === "reload") return { world: current, reload: true, authChanged: action.authChanged };
  return { world: current === null ? null : action.update(current), reload: false, authChanged: false };
}

describe("feedAction", () => {
  it("merges a position into a known player, changing only the members it carries", () => {
    const before = world([player("a", { health: 80, faction: "F" }), player("b")]);
    const { world: after, reload } = applyFeedMessage(before, message("player.position", { id: "a", x: 50, y: 60 }));
    expect(reload).toBe(false);
    expect(after!.players[0]).toEqual({ ...before.players[0], x: 50, y: 60 });
    expect(after!.players[1]).toBe(before.players[1]);
    expect(before.players[0].x).toBe(1);
  });

  it.each(["player.position", "player.state", "player.joined"])("%s for an unknown id appends the player", (type) => {
    const { world: after } = applyFeedMessage(world([player("a")]), message(type, player("new", { x: 9 })));
    expect(after!.players.map((p) => p.id)).toEqual(["a", "new"]);
    expect(after!.players[1].x).toBe(9);
  });

  it("removes the player named by player.left", () => {
    const { world: after } = applyFeedMessage(world([player("a"), player("b")]), message("player.left", { id: "a" }));
    expect(after!.players.map((p) => p.id)).toEqual(["b"]);
  });

  it("merges server.state into the server status", () => {
    const { world: after } = applyFeedMessage(world([]), message("server.state", { online: true, playerCount: 6 }));
    expect(after!.server).toMatchObject({ name: "S", online: true, playerCount: 6, demo: true });
  });

  it.each([
    { data: { deaths: true }, lists: ["deaths"] },
    { data: { safehouses: true }, lists: ["safehouses"] },
    { data: { factions: true }, lists: ["factions"] },
    { data: { markers: true }, lists: ["markers"] },
    { data: { deaths: true, safehouses: true }, lists: ["deaths", "safehouses"] },
  ])("world.updated naming $lists asks for those lists alone", ({ data, lists }) => {
    expect(feedAction(message("world.updated", data))).toEqual({ kind: "refresh", lists });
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
    expect(feedAction(message("world.updated", data))).toEqual({ kind: "reload", authChanged: false });
  });

  it("auth.changed asks for a reload with a new viewer, with or without world data", () => {
    for (const current of [null, world([])]) {
      const outcome = applyFeedMessage(current, message("auth.changed", null));
      expect(outcome).toEqual({ world: current, reload: true, authChanged: true });
    }
  });

  it.each([
    { name: "text that is not JSON", text: "{oops" },
    { name: "a JSON number", text: "7" },
    { name: "an unknown type", text: message("player.teleported", { id: "a" }) },
    { name: "player data that is not an object", text: message("player.position", [1, 2]) },
    { name: "null data", text: message("server.state", null) },
  ])("ignores $name", ({ text }) => {
    const before = world([player("a")]);
    expect(applyFeedMessage(before, text)).toEqual({ world: before, reload: false, authChanged: false });
  });
});

describe("feedUrl", () => {
  it.each([
    { protocol: "http:", host: "localhost:3000", want: "ws://localhost:3000/ws" },
    { protocol: "https:", host: "map.example:8443", want: "wss://map.example:8443/ws" },
  ])("$protocol gives $want", ({ protocol, host, want }) => {
    expect(feedUrl({ protocol, host })).toBe(want);
  });
});

class FakeSocket implements FeedSocket {
  onopen: FeedSocket["onopen"] = null;
  onmessage: FeedSocket["onmessage"] = null;
  onclose: FeedSocket["onclose"] = null;
  onerror: FeedSocket["onerror"] = null;
  closed = false;
  close() {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.({});
  }
}

function harness() {
  const sockets: FakeSocket[] = [];
  const { timers, setTimer, clearTimer } = recordedTimers();
  const states: Connection[] = [];
  const messages: string[] = [];
  let opens = 0;
  const feed = new LiveFeed({
    url: "ws://host/ws",
    createSocket: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket;
    },
    onConnection: (state) => states.push(state),
    onOpen: () => opens++,
    onMessage: (text) => messages.push(text),
    setTimer,
    clearTimer,
  });
  /** Fires the newest pending timer and fails the socket it opens. */
  const failAgain = () => {
    timers[timers.length - 1].run();
    sockets[sockets.length - 1].close();
  };
  return { feed, sockets, timers, states, messages, opens: () => opens, failAgain };
}

describe("LiveFeed", () => {
  it("waits 1, 2, 4, 8 and then 15 seconds between failed attempts", () => {
    const h = harness();
    h.feed.start();
    h.sockets[0].close();
    for (let i = 0; i < 6; i++) h.failAgain();
    expect(h.timers.map((t) => t.ms)).toEqual([1000, 2000, 4000, 8000, 15000, 15000, 15000]);
    expect(h.sockets).toHaveLength(7);
  });

  it("resets the wait after a successful open and reports the states", () => {
    const h = harness();
    h.feed.start();
    h.sockets[0].close();
    h.failAgain();
    h.timers[1].run();
    h.sockets[2].onopen?.({});
    expect(h.opens()).toBe(1);
    h.sockets[2].close();
    expect(h.timers.map((t) => t.ms)).toEqual([1000, 2000, 1000]);
    expect(h.states).toEqual(["connecting", "reconnecting", "connecting", "reconnecting", "connecting", "connected", "reconnecting"]);
  });

  it("closes the socket on an error, which then reconnects", () => {
    const h = harness();
    h.feed.start();
    h.sockets[0].onerror?.({});
    expect(h.sockets[0].closed).toBe(true);
    expect(h.timers).toHaveLength(1);
  });

  it("passes text messages on and drops binary ones", () => {
    const h = harness();
    h.feed.start();
    h.sockets[0].onmessage?.({ data: '{"type":"x"}' });
    h.sockets[0].onmessage?.({ data: new ArrayBuffer(2) });
    expect(h.messages).toEqual(['{"type":"x"}']);
  });

  it("stop closes the socket and cancels a pending reconnection", () => {
    const h = harness();
    h.feed.start();
    h.sockets[0].close();
    h.feed.stop();
    expect(h.timers[0].cancelled).toBe(true);

    const open = harness();
    open.feed.start();
    open.feed.stop();
    expect(open.sockets[0].closed).toBe(true);
    expect(open.timers).toHaveLength(0);
    expect(open.states).toEqual(["connecting"]);
  });
});
