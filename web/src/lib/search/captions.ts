// The captions and headings of the search and explore lists.
import type { Reference, SortMode } from "./ordering";
import type { SearchResults } from "./results";

/** Rows the search list under the search box shows. */
export const LIST_ROWS = 8;

/** What the captions need to know of the results: whether any has a matched item. */
type Shown = Pick<SearchResults, "hasItem">;

const itemSearch = (text: string, results: Shown) => text.trim() !== "" && results.hasItem;

/** The caption over the search list's locations. */
export function listCaption(text: string, results: Shown, mode: SortMode, reference: Reference): string {
  if (!itemSearch(text, results)) return "LOCATION MATCHES";
  if (mode === "player" && reference.player !== null) return `LIKELY LOCATIONS · NEAREST TO ${reference.player.username}`;
  if (mode === "map") return "LIKELY LOCATIONS · NEAREST TO MAP CENTRE";
  return "LIKELY LOCATIONS · Best estimated item matches first";
}

export function showingLine(count: number): string {
  return `Showing ${Math.min(LIST_ROWS, count)} of ${count} locations`;
}

/** The heading of the Explore tab's results. */
export function exploreHeading(text: string, results: Shown): string {
  if (itemSearch(text, results)) return "LIKELY ITEM LOCATIONS";
  return text === "" ? "PLACES TO EXPLORE" : "SEARCH RESULTS";
}

export function townLine(town: { name: string }): string {
  return `Near ${town.name} · approximate town area`;
}
