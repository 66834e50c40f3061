// Tests of when a search filters the places the map draws.
import { describe, expect, it } from "vitest";
import type { Player } from "../types";
import { searchFiltersPlaces } from "./mapFilter";

const joran = { id: "p1", username: "Joran", x: 1, y: 2, z: 0, alive: true, vehicle: false, updatedAt: "" } as Player;

describe("searchFiltersPlaces", () => {
  it.each([
    { case: "a blank text", text: "  ", found: 0, want: false },
    { case: "a survivor's name that no place matches", text: "jor", found: 0, want: false },
    { case: "a position", text: "10500, 9800 / 1", found: 0, want: false },
    { case: "places found, even beside a survivor of that name", text: "jor", found: 3, want: true },
    { case: "nothing at all", text: "xyzzy", found: 0, want: true },
  ])("$case: $want", ({ text, found, want }) => {
    expect(searchFiltersPlaces(text, found, [joran])).toBe(want);
  });
});
