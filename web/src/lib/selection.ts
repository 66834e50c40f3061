// The selected item as the latest world data has it.
import type { Selectable, Selection, SelectionKind, World } from "./types";

function listOf(world: World, kind: SelectionKind): readonly Selectable[] {
  switch (kind) {
    case "poi":
      return world.pois;
    case "player":
      return world.players;
    case "death":
      return world.deaths;
    case "safehouse":
      return world.safehouses;
    case "marker":
      return world.markers;
  }
}

/** The current version of the selected item in the latest world data, or null when it is gone. */
export function currentSelection(world: World, selection: Selection | null): Selection | null {
  if (selection === null) return null;
  const data = listOf(world, selection.kind).find((item) => item.id === selection.data.id);
  return data === undefined ? null : { kind: selection.kind, data };
}
