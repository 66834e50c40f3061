// Tests of finding players by name.
import { describe, expect, it } from "vitest";
import type { Player } from "../types";
import { playersNamed } from "./players";

const named = (username: string) => ({ id: username, username }) as Player;
const players = [named("Ann"), named("bob"), named("Annabel")];

describe("playersNamed", () => {
  it.each([
    ["", ["Ann", "bob", "Annabel"]],
    ["ann", ["Ann", "Annabel"]],
    ["BOB", ["bob"]],
    ["nab", ["Annabel"]],
    ["zed", []],
  ])("%j finds %j", (text, want) => {
    expect(playersNamed(players, text).map((p) => p.username)).toEqual(want);
  });
});
