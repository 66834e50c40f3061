// Tests of the administrator's setup steps.
import { describe, expect, it } from "vitest";
import { setupSteps } from "./firstRun";

const admin = { role: "admin" };
const ready = {
  user: admin,
  server: { demo: false, lastIngest: "2024-05-01T12:00:00Z", build: 42, lastIndex: "2024-05-01T11:00:00+02:00" },
  map: { tileUrl: "/tiles/{floor}/{z}/{x}/{y}.png" },
  poiCount: 1200,
};
const pieces = (change: Partial<typeof ready>, server: Partial<typeof ready.server> = {}) =>
  setupSteps({ ...ready, ...change, server: { ...ready.server, ...server } }).map((step) => step.piece);

describe("setupSteps", () => {
  it.each([
    { case: "everything there", change: {}, server: {}, want: [] },
    { case: "a fresh install", change: { map: { tileUrl: "" }, poiCount: 0 }, server: { lastIndex: "0001-01-01T00:00:00Z", lastIngest: "" }, want: ["catalog", "baseMap", "game"] },
    { case: "a catalog still loading after a restart", change: { poiCount: 0 }, server: { lastIndex: "2024-05-01T11:00:00Z" }, want: [] },
    { case: "the zero time but places known", change: {}, server: { lastIndex: "0001-01-01T00:00:00Z" }, want: [] },
    { case: "no tile address", change: { map: {} }, server: {}, want: ["baseMap"] },
    { case: "the game silent in demo mode", change: {}, server: { demo: true, lastIngest: "" }, want: [] },
    { case: "the game silent", change: {}, server: { lastIngest: "" }, want: ["game"] },
  ])("$case", ({ change, server, want }) => {
    expect(pieces(change as Partial<typeof ready>, server)).toEqual(want);
  });

  it("tells nobody but administrators", () => {
    const fresh = { map: { tileUrl: "" }, poiCount: 0 };
    expect(pieces({ ...fresh, user: { role: "player" } }, { lastIngest: "" })).toEqual([]);
    expect(pieces({ ...fresh, user: null as unknown as typeof admin }, { lastIngest: "" })).toEqual([]);
  });

  it("names the server's own build in the indexer command, and -tiles for the base map", () => {
    const steps = setupSteps({ ...ready, map: { tileUrl: "" }, poiCount: 0, server: { ...ready.server, build: 41, lastIndex: "0001-01-01T00:00:00Z" } });
    expect(steps[0].fix).toMatch(/wardmere-indexer .* -build 41 -output \/var\/lib\/wardmere\/data\/catalog\.json$/);
    expect(steps[1].fix).toBe(`${steps[0].fix} -tiles /var/lib/wardmere/data/map`);
  });
});
