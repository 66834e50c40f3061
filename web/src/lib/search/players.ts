// The players whose name holds the search text.
import type { Player } from "../types";

/** The players whose name contains the search text, ignoring case; a blank text keeps them all. */
export function playersNamed(players: readonly Player[], text: string): Player[] {
  const needle = text.toLowerCase();
  return players.filter((p) => p.username.toLowerCase().includes(needle));
}
