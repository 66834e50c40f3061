// Tests of the marker form's visibility choices and note.
import { describe, expect, it } from "vitest";
import { markerNote, visibilityChoices } from "./markerForm";

describe("visibilityChoices", () => {
  it.each([
    { who: "a player without a faction", user: { username: "ana", role: "player" }, want: ["private:Private", "public:Public"] },
    { who: "a player with a faction", user: { username: "ana", role: "player", faction: "North" }, want: ["private:Private", "faction:Faction", "public:Public"] },
    { who: "an empty faction", user: { username: "ana", role: "player", faction: "" }, want: ["private:Private", "public:Public"] },
    { who: "an administrator", user: { username: "warden", role: "admin" }, want: ["private:Private", "public:Public", "admin-only:Admin only"] },
    {
      who: "an administrator with a faction",
      user: { username: "warden", role: "admin", faction: "North" },
      want: ["private:Private", "faction:Faction", "public:Public", "admin-only:Admin only"],
    },
    { who: "the team account", user: { username: "__team_access", role: "player" }, want: ["private:Team account only", "public:Public"] },
  ])("$who", ({ user, want }) => {
    expect(visibilityChoices(user).map((c) => `${c.value}:${c.label}`)).toEqual(want);
  });
});

describe("markerNote", () => {
  it.each([
    {
      username: "__team_access",
      floor: 0,
      want: "Ground floor · Team account markers are shared with everyone using the code; public markers are visible without signing in.",
    },
    { username: "warden", floor: -2, want: "Floor -2 · visibility is enforced by the server" },
  ])("$username on floor $floor", ({ username, floor, want }) => {
    expect(markerNote({ username }, floor)).toBe(want);
  });
});
