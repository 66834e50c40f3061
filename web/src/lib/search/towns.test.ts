// Tests of town names in search texts and places' nearest towns.
import { describe, expect, it } from "vitest";
import { describePlace, nearestTown, splitTownSuffix } from "./towns";

describe("splitTownSuffix", () => {
  it.each([
    { text: "axe near rosewood", item: "axe", town: "Rosewood" },
    { text: "axe in west point", item: "axe", town: "West Point" },
    { text: "axe near west", item: "axe", town: "West Point" },
    { text: "  hunting   knife IN Echo Creek ", item: "hunting knife", town: "Echo Creek" },
    { text: "west", item: "", town: "West Point" },
    { text: "march", item: "", town: "March Ridge" },
    { text: "nails fallas", item: "nails", town: "Fallas Lake" },
    { text: "valley", item: "", town: "Valley Station" },
    { text: "near Muldraugh", item: "", town: "Muldraugh" },
    // Only a last "in" or "near" goes; one earlier stays part of the item text.
    { text: "near axe rosewood", item: "near axe", town: "Rosewood" },
    { text: "axe near in rosewood", item: "axe near", town: "Rosewood" },
    // The town must be the last words, whole.
    { text: "rosewood axe", item: "rosewood axe", town: null },
    { text: "west points", item: "west points", town: null },
    { text: "point", item: "point", town: null },
    { text: "creek", item: "creek", town: null },
    // "lake" and "station" are not first words; "ekron" is one word already.
    { text: "lake", item: "lake", town: null },
    { text: "axe ekron", item: "axe", town: "Ekron" },
    { text: "", item: "", town: null },
  ])("'$text' → item '$item', town $town", ({ text, item, town }) => {
    const split = splitTownSuffix(text);
    expect(split.itemText).toBe(item);
    expect(split.town?.name ?? null).toBe(town);
  });
});

describe("nearestTown", () => {
  it.each([
    { point: { x: 8150, y: 11650 }, want: "Rosewood" },
    { point: { x: 8150, y: 11650 + 2000 }, want: "Rosewood" },
    // Just past the radius from Rosewood, and nearer to nothing else.
    { point: { x: 8150 - 2001, y: 11650 }, want: null },
    { point: { x: 11650, y: 6850 }, want: "West Point" },
    // Exactly halfway between West Point and Valley Station: the later town in the table.
    { point: { x: (11650 + 13450) / 2, y: (6850 + 5300) / 2 }, want: "Valley Station" },
    { point: { x: -50000, y: -50000 }, want: null },
  ])("$point → $want", ({ point, want }) => {
    expect(nearestTown(point)?.name ?? null).toBe(want);
  });
});

describe("describePlace", () => {
  it.each([
    { poi: { x: 8100, y: 11600, z: 0 }, want: "Near Rosewood · Ground floor" },
    { poi: { x: 8100, y: 11600, z: 2 }, want: "Near Rosewood · Floor 2" },
    { poi: { x: 8100, y: 11600, z: -1 }, want: "Near Rosewood · Floor -1" },
    { poi: { x: 20000.4, y: 100.5, z: 0 }, want: "20000, 101 · Ground floor" },
  ])("$poi reads '$want'", ({ poi, want }) => {
    expect(describePlace(poi)).toBe(want);
  });
});
