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
    createSocket: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket;
    },
    onConnection: (state) => states.push(state),
    onOpen: (protocol) => opens.push(protocol),
    onMessage: (text) => messages.push(text),
    setTimer,
    clearTimer,
  });
  /** Fires the newest pending timer and fails the socket it opens. */
  const failAgain = () => {
    timers[timers.length - 1].run();
    sockets[sockets.length - 1].close();
  };
  return { feed, sockets, timers, states, messages, opens, failAgain };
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
    h.sockets[2].protocol = FEED_PROTOCOL;
    h.sockets[2].onopen?.({});
    expect(h.opens).toEqual([FEED_PROTOCOL]);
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
