// Tests of the live feed's address, connection and reconnection.
import { describe, expect, it } from "vitest";
import { FEED_PROTOCOL, LiveFeed, feedUrl, type FeedSocket } from "./feed";
import type { LinkState } from "./feedHealth";
import { recordedTimers } from "./recordedTimers";

describe("feedUrl", () => {
  it.each([
    { protocol: "http:", host: "localhost:3000", want: "ws://localhost:3000/ws" },
    { protocol: "https:", host: "map.example:8443", want: "wss://map.example:8443/ws" },
  ])("$protocol gives $want", ({ protocol, host, want }) => {
    expect(feedUrl({ protocol, host })).toBe(want);
  });
});

class FakeSocket implements FeedSocket {
  protocol = "";
  onopen: FeedSocket["onopen"] = null;
  onmessage: FeedSocket["onmessage"] = null;
  onclose: FeedSocket["onclose"] = null;
  onerror: FeedSocket["onerror"] = null;
  closed = false;
  constructor(readonly asked: string[]) {}
  /** Opens with the protocol the server chose: the one asked for, or none (an older server). */
  open(chosen: string) {
    this.protocol = chosen;
    this.onopen?.({});
  }
  close() {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.({});
  }
}

function harness() {
  const sockets: FakeSocket[] = [];
  const { timers, setTimer, clearTimer } = recordedTimers();
  const states: LinkState[] = [];
  const messages: string[] = [];
  const opens: string[] = [];
  const feed = new LiveFeed({
    url: "ws://host/ws",
    createSocket: (_url, protocols) => {
      const socket = new FakeSocket(protocols);
      sockets.push(socket);
      return socket;
    },
    onConnection: (state) => states.push(state),
    onOpen: (protocol) => opens.push(protocol),
    onMessage: (text) => messages.push(text),
    setTimer,
    clearTimer,
  });
  const newest = () => sockets[sockets.length - 1];
  /** Fails an attempt that reaches no server: the socket asking for the protocol, then the one without. */
  const failAttempt = () => {
    newest().close();
    newest().close();
  };
  /** Fires the newest pending timer and fails the attempt it starts. */
  const failAgain = () => {
    timers[timers.length - 1].run();
    failAttempt();
  };
  return { feed, sockets, timers, states, messages, opens, newest, failAttempt, failAgain };
}

describe("LiveFeed", () => {
  it("waits 1, 2, 4, 8 and then 15 seconds between failed attempts", () => {
    const h = harness();
    h.feed.start();
    h.failAttempt();
    for (let i = 0; i < 6; i++) h.failAgain();
    expect(h.timers.map((t) => t.ms)).toEqual([1000, 2000, 4000, 8000, 15000, 15000, 15000]);
    expect(h.sockets).toHaveLength(14);
  });

  it("asks for the publication protocol on every attempt, and without it at once when that socket fails", () => {
    const h = harness();
    h.feed.start();
    h.failAttempt();
    h.failAgain();
    expect(h.sockets.map((s) => s.asked)).toEqual([[FEED_PROTOCOL], [], [FEED_PROTOCOL], []]);
    // An older server: the socket without the protocol opens, speaking none.
    h.timers[1].run();
    h.newest().close();
    h.newest().open("");
    expect(h.opens).toEqual([""]);
    expect(h.timers).toHaveLength(2);
    // A closed open socket is an attempt over: the next one asks for the protocol again.
    h.newest().close();
    h.timers[2].run();
    h.newest().open(FEED_PROTOCOL);
    expect(h.opens).toEqual(["", FEED_PROTOCOL]);
    expect(h.sockets.map((s) => s.asked).slice(4)).toEqual([[FEED_PROTOCOL], [], [FEED_PROTOCOL]]);
  });

  it("resets the wait after a successful open and reports the states", () => {
    const h = harness();
    h.feed.start();
    h.failAttempt();
    h.failAgain();
    h.timers[1].run();
    h.newest().open(FEED_PROTOCOL);
    expect(h.opens).toEqual([FEED_PROTOCOL]);
    h.newest().close();
    expect(h.timers.map((t) => t.ms)).toEqual([1000, 2000, 1000]);
    expect(h.states).toEqual([
      ...["connecting", "connecting", "reconnecting"],
      ...["connecting", "connecting", "reconnecting"],
      ...["connecting", "connected", "reconnecting"],
    ]);
  });

  it("closes the socket on an error, which then tries again", () => {
    const h = harness();
    h.feed.start();
    h.sockets[0].onerror?.({});
    expect(h.sockets[0].closed).toBe(true);
    h.sockets[1].onerror?.({});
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
    h.failAttempt();
    h.feed.stop();
    expect(h.timers[0].cancelled).toBe(true);

    const open = harness();
    open.feed.start();
    open.feed.stop();
    expect(open.sockets[0].closed).toBe(true);
    expect(open.sockets).toHaveLength(1);
    expect(open.timers).toHaveLength(0);
    expect(open.states).toEqual(["connecting"]);
  });
});
