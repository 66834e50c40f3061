// Tests of finding the selected item in newer world data.
import { describe, expect, it } from "vitest";
import { currentSelection } from "./selection";
import type { World } from "./types";

const world = {
  pois: [{ id: "same", name: "Diner" }],
  players: [{ id: "same", username: "Joran", x: 5 }],
  deaths: [],
  safehouses: [],
  markers: [{ id: "m1", title: "new title" }],
} as unknown as World;

describe("currentSelection", () => {
  it("finds the latest record of the selected kind by id", () => {
    const selected = currentSelection(world, { kind: "player", data: { id: "same", username: "Joran", x: 1 } as never });
    expect(selected).toEqual({ kind: "player", data: world.players[0] });
    expect(currentSelection(world, { kind: "poi", data: { id: "same" } as never })!.data).toBe(world.pois[0]);
    expect(currentSelection(world, { kind: "marker", data: { id: "m1", title: "old" } as never })!.data).toBe(world.markers[0]);
  });

  it("gives nothing when the item is gone or nothing is selected", () => {
    expect(currentSelection(world, { kind: "death", data: { id: "same" } as never })).toBeNull();
    expect(currentSelection(world, null)).toBeNull();
  });
});
