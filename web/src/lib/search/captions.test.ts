// Tests of the search list's caption and the Explore heading.
import { describe, expect, it } from "vitest";
import type { Loot, Player, POI } from "../types";
import { exploreHeading, listCaption, showingLine, townLine } from "./captions";
import type { Reference, SortMode } from "./ordering";
import { SearchResults, type SearchResult } from "./results";

const place = { poi: { id: "p" } as POI, item: null, quality: 4 };
const withItem = { poi: { id: "q" } as POI, item: { item: "Base.Axe" } as Loot, quality: 3 };
const ann = { id: "p1", username: "ann" } as Player;
const reference = (player: Player | null): Reference => ({ point: player, player, byDistance: true });

describe("search list caption", () => {
  it.each<{ text: string; results: SearchResult[]; mode: SortMode; player: Player | null; want: string }>([
    { text: "axe", results: [place, withItem], mode: "best", player: null, want: "LIKELY LOCATIONS · Best estimated item matches first" },
    { text: "axe", results: [withItem], mode: "map", player: null, want: "LIKELY LOCATIONS · NEAREST TO MAP CENTRE" },
    { text: "axe", results: [withItem], mode: "player", player: ann, want: "LIKELY LOCATIONS · NEAREST TO ann" },
    // Nobody to measure from: the results keep the best-match order.
    { text: "axe", results: [withItem], mode: "player", player: null, want: "LIKELY LOCATIONS · Best estimated item matches first" },
    { text: "pharmacy", results: [place], mode: "map", player: null, want: "LOCATION MATCHES" },
    { text: " ", results: [withItem], mode: "best", player: null, want: "LOCATION MATCHES" },
  ])("'$text' in $mode mode: $want", ({ text, results, mode, player, want }) => {
    expect(listCaption(text, SearchResults.of(results), mode, reference(player))).toBe(want);
  });

  it.each([
    [3, "Showing 3 of 3 locations"],
    [8, "Showing 8 of 8 locations"],
    [120, "Showing 8 of 120 locations"],
  ] as const)("%i locations: '%s'", (count, want) => {
    expect(showingLine(count)).toBe(want);
  });

  it("names the town", () => {
    expect(townLine({ name: "West Point" })).toBe("Near West Point · approximate town area");
  });
});

describe("Explore heading", () => {
  it.each([
    { text: "axe", results: [withItem], want: "LIKELY ITEM LOCATIONS" },
    { text: "pharmacy", results: [place], want: "SEARCH RESULTS" },
    { text: "zzz", results: [], want: "SEARCH RESULTS" },
    { text: "", results: [place], want: "PLACES TO EXPLORE" },
  ])("'$text': $want", ({ text, results, want }) => {
    expect(exploreHeading(text, SearchResults.of(results))).toBe(want);
  });
});
