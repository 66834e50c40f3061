// How current the page's world data is, and what the live indicator and the status bar say of it.
import type { Connection, ServerStatus } from "./types";

/** The state of the feed's socket, before the data's age is looked at. */
export type LinkState = "connecting" | "connected" | "reconnecting" | "unreachable";

const INTERVALS_KEPT = 16;
const SHORTEST_INTERVAL = 100;

/**
 * The age of the world data: the time of the last live snapshot it holds against the page's own
 * clock. The server's clock may differ from the page's, so the least difference seen between the
 * two is taken as no delay: a snapshot time in a feed message not held up, in a bootstrap just
 * answered, or the answer's own date (whole seconds, so the age may read up to a second short,
 * never long). The snapshot interval is the middle of the last gaps between snapshot times.
 */
export class DataClock {
  private latest: number | null = null;
  private offset = Infinity;
  private gaps: number[] = [];

  /**
   * A snapshot time read from a fresh answer of the server, with the answer's date when it has
   * one: the delay is measured anew from them.
   */
  fresh(snapshotTime: string, seenAt: number, answeredAt?: string | null): void {
    const serverNow = Date.parse(answeredAt ?? "");
    this.offset = Number.isNaN(serverNow) ? Infinity : seenAt - serverNow;
    this.seen(snapshotTime, seenAt);
  }

  /** A snapshot time read from the live feed at the page's time `seenAt`. */
  seen(snapshotTime: string, seenAt: number): void {
    const time = Date.parse(snapshotTime);
    if (Number.isNaN(time)) return;
    if (this.latest !== null && time > this.latest) {
      this.gaps.push(time - this.latest);
      if (this.gaps.length > INTERVALS_KEPT) this.gaps.shift();
    }
    if (this.latest === null || time > this.latest) this.latest = time;
    this.offset = Math.min(this.offset, seenAt - time);
  }

  /** The snapshot interval, once two snapshots were seen. */
  interval(): number | null {
    if (this.gaps.length === 0) return null;
    const sorted = [...this.gaps].sort((a, b) => a - b);
    return Math.max(SHORTEST_INTERVAL, sorted[Math.floor(sorted.length / 2)]);
  }

  /** How long ago, at the page's time `now`, the data's latest snapshot was taken; null when unknown. */
  delay(now: number): number | null {
    if (this.latest === null || !Number.isFinite(this.offset)) return null;
    return Math.max(0, now - this.latest - this.offset);
  }
}

/**
 * What the indicator says: the link's state, and when it is connected, whether the data is more
 * than two snapshot intervals old. Only live data has an age: a demo world or a game that went
 * silent (the server then says it is offline) is as current as the server's.
 */
export function connectionState(link: LinkState, server: Pick<ServerStatus, "demo" | "online"> | null, clock: DataClock, now: number): Connection {
  if (link !== "connected") return { state: link };
  if (server === null || server.demo || !server.online) return { state: "live" };
  const interval = clock.interval();
  const delay = clock.delay(now);
  if (interval === null || delay === null || delay <= 2 * interval) return { state: "live" };
  return { state: "behind", seconds: Math.max(1, Math.floor(delay / 1000)) };
}

export function sameConnection(a: Connection, b: Connection): boolean {
  return a.state === b.state && (a.state !== "behind" || a.seconds === (b as typeof a).seconds);
}

/** The live indicator's text. */
export function indicatorText(connection: Connection): string {
  switch (connection.state) {
    case "live":
      return "LIVE LINK";
    case "behind":
      return `${connection.seconds} S BEHIND`;
    case "unreachable":
      return "SERVER UNREACHABLE";
    default:
      return "RECONNECTING";
  }
}

/** The status bar's health text for a feed that is not live; null when it is. */
export function feedTroubleText(connection: Connection): string | null {
  switch (connection.state) {
    case "live":
      return null;
    case "behind":
      return `World data ${connection.seconds} s behind`;
    case "unreachable":
      return "Unable to reach the map server";
    default:
      return "Reconnecting to the map server";
  }
}
