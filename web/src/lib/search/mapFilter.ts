// Whether a completed search narrows the places drawn on the map.
import { parseCoordinates } from "../coords";
import type { Player } from "../types";
import { playersNamed } from "./players";

/**
 * A search that finds no place but a survivor or a position is about that survivor or position:
 * emptying the map of every place would only hide what lies around it.
 */
export function searchFiltersPlaces(text: string, placesFound: number, players: readonly Player[]): boolean {
  if (text.trim() === "") return false;
  if (placesFound > 0) return true;
  return parseCoordinates(text) === null && playersNamed(players, text).length === 0;
}
