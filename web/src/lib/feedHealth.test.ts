// Tests of the data's age and the connection state the page reports.
import { describe, expect, it } from "vitest";
import { DataClock, connectionState, feedTroubleText, indicatorText, type LinkState } from "./feedHealth";
import type { Connection } from "./types";

const base = Date.parse("2026-05-01T10:00:00Z");
const at = (ms: number) => new Date(base + ms).toISOString();
const live = { demo: false, online: true };

/** A clock that saw snapshots every `interval` ms, each `lag` ms after it was taken, on a page `skew` ms ahead. */
function clockAfter(snapshots: number, interval: number, lag = 20, skew = 0): DataClock {
  const clock = new DataClock();
  clock.fresh(at(0), skew + lag);
  for (let i = 1; i < snapshots; i++) clock.seen(at(i * interval), skew + i * interval + lag);
  return clock;
}

describe("DataClock", () => {
  it("takes the middle gap between snapshots as the interval", () => {
    const clock = new DataClock();
    [0, 500, 1000, 2000, 2500, 2510].forEach((t) => clock.seen(at(t), base + t));
    expect(clock.interval()).toBe(500);
    expect(new DataClock().interval()).toBeNull();
  });

  it("measures the delay on the page's clock, whatever the server's clock is", () => {
    for (const skew of [0, 3_600_000, -90_000]) {
      const clock = clockAfter(5, 500, 20, base + skew);
      // The last snapshot was taken at 2000 and seen 20 ms later: no delay then, 3 s later 3 s.
      expect(clock.delay(base + skew + 2020)).toBe(0);
      expect(clock.delay(base + skew + 5020)).toBe(3000);
    }
  });

  it("sees a feed falling behind: messages that come later and later after their snapshot", () => {
    const clock = new DataClock();
    clock.fresh(at(0), base);
    for (let i = 1; i <= 20; i++) clock.seen(at(i * 500), base + i * 500 + i * 400);
    expect(clock.delay(base + 20 * 500 + 20 * 400)).toBe(8000);
  });

  it("measures anew from a fresh answer, so a page clock that jumped is not taken as delay", () => {
    const clock = clockAfter(3, 500);
    clock.fresh(at(1500), base + 1500 + 60_000);
    expect(clock.delay(base + 1500 + 60_000)).toBe(0);
  });

  it("measures from the answer's date when the answer held no snapshot yet", () => {
    // The bootstrap came while the game was silent; the feed then brings snapshots 4 s late.
    const clock = new DataClock();
    clock.fresh("", base + 100, new Date(base).toUTCString());
    for (let i = 1; i <= 4; i++) clock.seen(at(i * 500), base + i * 500 + 4000);
    expect(clock.delay(base + 2000 + 4000)).toBe(3900);
    // Without the date, a feed late from its first message would read as on time.
    const undated = new DataClock();
    undated.fresh("", base + 100, null);
    for (let i = 1; i <= 4; i++) undated.seen(at(i * 500), base + i * 500 + 4000);
    expect(undated.delay(base + 2000 + 4000)).toBe(0);
  });

  it("knows no delay before any snapshot time, or from a demo's empty one", () => {
    const clock = new DataClock();
    clock.seen("", base);
    expect(clock.delay(base)).toBeNull();
  });
});

describe("connectionState", () => {
  const clock = clockAfter(5, 500, 20, base);
  const lastSeen = base + 2020;

  it.each<{ name: string; link: LinkState; server?: { demo: boolean; online: boolean }; now: number; want: Connection }>([
    { name: "fresh data", link: "connected", now: lastSeen + 900, want: { state: "live" } },
    { name: "data two intervals old", link: "connected", now: lastSeen + 1000, want: { state: "live" } },
    { name: "data older than two intervals", link: "connected", now: lastSeen + 1001, want: { state: "behind", seconds: 1 } },
    { name: "data 12.7 s old", link: "connected", now: lastSeen + 12_700, want: { state: "behind", seconds: 12 } },
    { name: "a demo world", link: "connected", server: { demo: true, online: true }, now: lastSeen + 60_000, want: { state: "live" } },
    { name: "a game gone silent", link: "connected", server: { demo: false, online: false }, now: lastSeen + 60_000, want: { state: "live" } },
    { name: "stale data on a closed feed", link: "reconnecting", now: lastSeen + 60_000, want: { state: "reconnecting" } },
    { name: "a feed connecting", link: "connecting", now: lastSeen, want: { state: "connecting" } },
    { name: "a server that does not answer", link: "unreachable", now: lastSeen, want: { state: "unreachable" } },
  ])("$name: $want.state", ({ link, server, now, want }) => {
    expect(connectionState(link, server ?? live, clock, now)).toEqual(want);
  });

  it("is live while the interval is not known yet", () => {
    const once = new DataClock();
    once.fresh(at(0), base);
    expect(connectionState("connected", live, once, base + 60_000)).toEqual({ state: "live" });
  });
});

describe("texts", () => {
  it.each<{ connection: Connection; indicator: string; health: string | null }>([
    { connection: { state: "live" }, indicator: "LIVE LINK", health: null },
    { connection: { state: "behind", seconds: 7 }, indicator: "7 S BEHIND", health: "World data 7 s behind" },
    { connection: { state: "connecting" }, indicator: "RECONNECTING", health: "Reconnecting to the map server" },
    { connection: { state: "reconnecting" }, indicator: "RECONNECTING", health: "Reconnecting to the map server" },
    { connection: { state: "unreachable" }, indicator: "SERVER UNREACHABLE", health: "Unable to reach the map server" },
  ])("$connection.state", ({ connection, indicator, health }) => {
    expect(indicatorText(connection)).toBe(indicator);
    expect(feedTroubleText(connection)).toBe(health);
  });
});
