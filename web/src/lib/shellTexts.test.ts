// Tests of the shell's texts: player count, demo pill, status and floor tool.
import { describe, expect, it } from "vitest";
import { demoPill, floorTool, mapCredit, playerCountLine, statusTexts, stepFloor } from "./shellTexts";

describe("playerCountLine", () => {
  it.each([
    { server: { online: true, playerCount: 6, maxPlayers: 64 }, want: "6 / 64 survivors online" },
    { server: { online: true, playerCount: 0, maxPlayers: 32 }, want: "0 / 32 survivors online" },
    { server: { online: false, playerCount: 6, maxPlayers: 64 }, want: "Live player count unavailable" },
  ])("$server reads '$want'", ({ server, want }) => {
    expect(playerCountLine(server)).toBe(want);
  });
});

describe("demo pill and map credit", () => {
  it.each([
    { demo: true, tileUrl: "/tiles/{floor}/{z}/{x}/{y}.png", pill: { title: "DEMO SESSION", detail: "Sample live data" }, credit: "SERVER WORLD MAP · WARDMERE" },
    { demo: false, tileUrl: undefined, pill: { title: "TILES NOT CONFIGURED", detail: "Illustrative terrain · not game-world tiles" }, credit: "ORIGINAL DEMO CARTOGRAPHY · WARDMERE" },
    { demo: false, tileUrl: "", pill: { title: "TILES NOT CONFIGURED", detail: "Illustrative terrain · not game-world tiles" }, credit: "ORIGINAL DEMO CARTOGRAPHY · WARDMERE" },
    { demo: true, tileUrl: "", pill: { title: "DEMO SESSION", detail: "Illustrative terrain · not game-world tiles" }, credit: "ORIGINAL DEMO CARTOGRAPHY · WARDMERE" },
    { demo: false, tileUrl: "/tiles/{z}/{x}/{y}.png", pill: null, credit: "SERVER WORLD MAP · WARDMERE" },
  ])("demo $demo with tiles '$tileUrl'", ({ demo, tileUrl, pill, credit }) => {
    expect(demoPill({ demo }, { tileUrl })).toEqual(pill);
    expect(mapCredit({ tileUrl })).toBe(credit);
  });
});

describe("statusTexts", () => {
  const localTime = (timestamp: string) => `<${timestamp}>`;
  it.each([
    {
      server: { demo: true, online: true, lastIngest: "2024-05-01T12:00:00Z" },
      want: { health: "Demo intelligence feed", report: "Sample positions & loot · connect your server for live intelligence" },
    },
    {
      server: { demo: false, online: true, lastIngest: "2024-05-01T12:00:00Z" },
      want: { health: "World connection healthy", report: "Last report <2024-05-01T12:00:00Z>" },
    },
    {
      server: { demo: false, online: false, lastIngest: "2024-05-01T12:00:00Z" },
      want: { health: "World feed delayed", report: "Last report <2024-05-01T12:00:00Z>" },
    },
    { server: { demo: false, online: true, lastIngest: "" }, want: { health: "World connection healthy", report: "Waiting for first server report" } },
    { server: { demo: false, online: false, lastIngest: "" }, want: { health: "Waiting for world feed", report: "Waiting for first server report" } },
  ])("$server", ({ server, want }) => {
    expect(statusTexts(server, localTime)).toEqual(want);
  });
});

describe("floor tool", () => {
  it.each([
    { floor: 0, want: { label: "Ground floor", up: true, down: true } },
    { floor: -1, want: { label: "Floor -1", up: true, down: true } },
    { floor: 30, want: { label: "Floor 30", up: true, down: true } },
    { floor: 31, want: { label: "Floor 31", up: false, down: true } },
    { floor: -31, want: { label: "Floor -31", up: true, down: true } },
    { floor: -32, want: { label: "Floor -32", up: true, down: false } },
    // A selection or the address may lead beyond the buttons' range.
    { floor: 40, want: { label: "Floor 40", up: false, down: true } },
    { floor: -40, want: { label: "Floor -40", up: true, down: false } },
  ])("floor $floor", ({ floor, want }) => {
    expect(floorTool(floor)).toEqual(want);
  });

  it.each([
    { floor: 0, step: 1, want: 1 },
    { floor: 1, step: -1, want: 0 },
    { floor: 31, step: 1, want: 31 },
    { floor: -32, step: -1, want: -32 },
    { floor: 40, step: -1, want: 31 },
  ] as const)("floor $floor stepped by $step gives $want", ({ floor, step, want }) => {
    expect(stepFloor(floor, step)).toBe(want);
  });
});
