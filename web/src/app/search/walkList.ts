// Arrow keys that step between the search box and the rows of its list.
import type { KeyboardEvent } from "react";

/** The rows of the search list that arrow keys step through; Enter chooses one (they are buttons). */
const ENTRIES = ".search-entry, .location-row";

/**
 * Arrow keys in the search box and its list: down from the box to the first entry and on, up
 * back again, ending in the box. Other controls of the list (the sort selects) keep their keys.
 */
export function walkSearchList(event: KeyboardEvent<HTMLElement>, input: HTMLInputElement | null): void {
  if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
  if (input === null) return;
  const stops: HTMLElement[] = [input, ...event.currentTarget.querySelectorAll<HTMLElement>(ENTRIES)];
  const at = stops.indexOf(event.target as HTMLElement);
  if (at < 0) return;
  const next = stops[Math.min(stops.length - 1, Math.max(0, at + (event.key === "ArrowDown" ? 1 : -1)))];
  event.preventDefault();
  next.focus();
}
