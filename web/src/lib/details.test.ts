// Tests of the detail panel's rows and actions per kind of selection.
import { describe, expect, it } from "vitest";
import { detailActions, detailView, factionsHiddenFrom, type DetailContext } from "./details";
import type { Death, Marker, Player, POI, Safehouse } from "./types";

const now = Date.parse("2024-05-01T14:05:30Z");
const context = (admin = false, factionsHidden = false): DetailContext => ({
  admin,
  factionsHidden,
  now,
  localTime: (timestamp) => `time(${timestamp})`,
  localDateTime: (timestamp) => `datetime(${timestamp})`,
});

const ana: Player = {
  id: "p-ana",
  username: "Ana",
  x: 1,
  y: 2,
  z: 0,
  alive: true,
  health: 80,
  vehicle: false,
  faction: "North",
  sessionStart: "2024-05-01T12:00:00Z",
  updatedAt: "2024-05-01T14:05:00Z",
};
const pairsOf = (player: Partial<Player>, admin = false, factionsHidden = false) =>
  Object.fromEntries(detailView({ kind: "player", data: { ...ana, ...player } }, context(admin, factionsHidden)).pairs);

describe("player details", () => {
  it("shows the survivor's pairs in order", () => {
    const view = detailView({ kind: "player", data: ana }, context());
    expect(view).toEqual({
      tag: "SURVIVOR SIGNAL",
      eyebrow: "ONLINE SURVIVOR",
      title: "Ana",
      section: "SURVIVOR INTELLIGENCE",
      pairs: [
        ["Status", "Alive"],
        ["Faction", "North"],
        ["Session", "2h 5m"],
        ["Movement", "On foot"],
        ["Health", "80%"],
        ["Last signal", "time(2024-05-01T14:05:00Z)"],
      ],
      note: undefined,
    });
  });

  it.each([
    { case: "health rounded", player: { health: 63.6 }, label: "Health", want: "64%" },
    { case: "health rounded down", player: { health: 0.4 }, label: "Health", want: "0%" },
    { case: "no health", player: { health: undefined }, label: "Health", want: undefined },
    { case: "in a vehicle without a type", player: { vehicle: true, vehicleType: "" }, label: "Movement", want: "In vehicle" },
    { case: "in a named vehicle", player: { vehicle: true, vehicleType: "Pickup" }, label: "Movement", want: "Pickup" },
    { case: "a type but on foot", player: { vehicle: false, vehicleType: "Pickup" }, label: "Movement", want: "On foot" },
    { case: "no faction", player: { faction: undefined }, label: "Faction", want: "Unaffiliated" },
    { case: "dead", player: { alive: false }, label: "Status", want: "Dead" },
    { case: "unreadable session start", player: { sessionStart: "" }, label: "Session", want: "—" },
    { case: "identifier hidden from others", player: {}, label: "Identifier", want: undefined },
  ])("$case", ({ player, label, want }) => {
    expect(pairsOf(player)[label]).toBe(want);
  });

  it("reads a faction the server left out as hidden, and an empty one seen in full as none", () => {
    expect(pairsOf({ faction: undefined }, false, true).Faction).toBe("Hidden");
    expect(pairsOf({ faction: "" }, false, true).Faction).toBe("Hidden");
    expect(pairsOf({ faction: "North" }, false, true).Faction).toBe("North");
    expect(pairsOf({ faction: "" }, false, false).Faction).toBe("Unaffiliated");
  });

  it.each([
    { case: "anonymous", world: { user: null, server: { demo: false } }, want: true },
    { case: "anonymous in demo mode, where every player is sent whole", world: { user: null, server: { demo: true } }, want: false },
    { case: "signed in", world: { user: { id: "u" }, server: { demo: false } }, want: false },
  ])("factions hidden from a viewer: $case", ({ world, want }) => {
    expect(factionsHiddenFrom(world)).toBe(want);
  });

  it("shows administrators the identifier, last", () => {
    const view = detailView({ kind: "player", data: ana }, context(true));
    expect(view.pairs.at(-1)).toEqual(["Identifier", "p-ana"]);
  });

  it("names a dead survivor and an approximate position", () => {
    const view = detailView({ kind: "player", data: { ...ana, alive: false, approximate: true } }, context());
    expect(view.eyebrow).toBe("DECEASED");
    expect(view.note).toBe("This is an approximate position, protected by server privacy settings.");
  });
});

describe("other kinds", () => {
  const house: Safehouse = { id: "s1", name: "Farmhouse", owner: "Ana", x: 0, y: 0, z: 0, width: 95, height: 70, members: ["Ana", "Bo"] };

  it.each([
    { members: ["Ana", "Bo"], faction: "North", want: ["North", "Ana, Bo"] },
    { members: [], faction: undefined, want: ["Unaffiliated", "Restricted"] },
    { members: null, faction: "", want: ["Unaffiliated", "Restricted"] },
  ])("safehouse with members $members", ({ members, faction, want }) => {
    const view = detailView({ kind: "safehouse", data: { ...house, members, faction } }, context());
    expect(view).toMatchObject({ tag: "SECURE PERIMETER", eyebrow: "SAFEHOUSE", title: "Farmhouse", section: "SAFEHOUSE INTELLIGENCE" });
    expect(view.pairs).toEqual([
      ["Owner", "Ana"],
      ["Faction", want[0]],
      ["Bounds", "95 × 70 tiles"],
      ["Members", want[1]],
    ]);
  });

  it.each([
    { cause: "zombie", want: "zombie" },
    { cause: "", want: "Unknown" },
    { cause: undefined, want: "Unknown" },
  ])("death with cause $cause", ({ cause, want }) => {
    const death: Death = { id: "d1", username: "Bo", x: 0, y: 0, z: 0, timestamp: "2024-05-01T10:00:00Z", cause };
    expect(detailView({ kind: "death", data: death }, context())).toEqual({
      tag: "LAST KNOWN LOCATION",
      eyebrow: "DEATH",
      title: "Bo",
      warning: "A survivor's story ended here.",
      pairs: [
        ["Reported", "datetime(2024-05-01T10:00:00Z)"],
        ["Cause", want],
      ],
    });
  });

  it.each([
    { description: "Two crates", want: "Two crates" },
    { description: "", want: "No additional field notes." },
  ])("marker with notes '$description'", ({ description, want }) => {
    const marker: Marker = { id: "m1", title: "Cache", description, x: 0, y: 0, z: 0, type: "Loot", visibility: "admin-only" };
    expect(detailView({ kind: "marker", data: marker }, context())).toEqual({
      tag: "FIELD INTELLIGENCE",
      eyebrow: "MARKER",
      title: "Cache",
      description: want,
      pairs: [
        ["Type", "Loot"],
        ["Visibility", "admin-only"],
      ],
    });
  });

  it("heads a POI with its category, subtype and name", () => {
    const poi = { id: "p", name: "Gun Store", category: "Weapons", subtype: "Gun Store", x: 0, y: 0, z: 0, loot: [] } as POI;
    expect(detailView({ kind: "poi", data: poi }, context())).toEqual({ tag: "Weapons", eyebrow: "Gun Store", title: "Gun Store", pairs: [] });
  });
});

describe("detailActions", () => {
  const anonymous = { following: false, admin: false, signedIn: false };
  it.each([
    { kind: "player", viewer: anonymous, want: ["follow", "centre", "share"] },
    { kind: "player", viewer: { ...anonymous, following: true }, want: ["unfollow", "centre", "share"] },
    { kind: "player", viewer: { following: false, admin: true, signedIn: true }, want: ["follow", "trail", "centre", "share"] },
    { kind: "poi", viewer: { following: false, admin: true, signedIn: true }, want: ["waypoint", "centre", "share"] },
    { kind: "death", viewer: anonymous, want: ["waypoint", "centre", "share"] },
    { kind: "safehouse", viewer: anonymous, want: ["waypoint", "centre", "share"] },
    { kind: "marker", viewer: anonymous, want: ["waypoint", "centre", "share"] },
    { kind: "marker", viewer: { ...anonymous, signedIn: true }, want: ["waypoint", "centre", "share", "delete"] },
  ] as const)("$kind for $viewer", ({ kind, viewer, want }) => {
    expect(detailActions(kind, viewer)).toEqual(want);
  });
});
