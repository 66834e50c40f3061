// Keeps the view in the page address, so that a reload keeps it and a shared link opens it.
import { useCallback, useEffect, useMemo, useRef } from "react";
import type L from "leaflet";
import { addressFor, readAddress, type AddressedItem, type AddressState } from "../lib/address";
import { worldToMap } from "../lib/coords";
import { zoomLimits } from "../lib/zoom";
import { CATEGORY_NAMES } from "../lib/places";
import { currentSelection } from "../lib/selection";
import type { Selection, World } from "../lib/types";
import type { MapViewReport } from "../map/MapView";

const addressDelayMs = 200;

/** The view the page address held when the page opened. */
export function useOpeningAddress(): AddressState {
  return useMemo(() => readAddress(window.location.search, CATEGORY_NAMES), []);
}

interface ViewAddressInputs {
  opening: AddressState;
  world: World | null;
  floor: number;
  categories: readonly string[];
  view: MapViewReport | null;
  map: React.RefObject<L.Map | null>;
  selection: Selection | null;
  /**
   * Brings back the addressed selection once the world holds it; `fly` when the address gave no
   * position of its own to open at.
   */
  restore: (selection: Selection, fly: boolean) => void;
}

/**
 * Writes the floor, categories, centre, zoom and selection into the address (replacing the entry,
 * never adding one), opens the map where the address says, and selects the addressed item as
 * soon as it is in the world data (a player may come online, POIs may arrive after a restart).
 * Returns what the map's ready report should call.
 */
export function useViewAddress(inputs: ViewAddressInputs): (map: L.Map | null) => void {
  const { opening, world, floor, categories, view, map, selection, restore } = inputs;

  // The addressed item until it is found, or until something else is chosen.
  const awaited = useRef<AddressedItem | null>(opening.selected);
  if (selection !== null) awaited.current = null;
  useEffect(() => {
    const wanted = awaited.current;
    if (world === null || wanted === null) return;
    const found = currentSelection(world, { kind: wanted.kind, data: { id: wanted.id } as Selection["data"] });
    if (found === null) return;
    awaited.current = null;
    restore(found, opening.at === null);
  }, [world, restore, opening.at]);

  const selectedKind = selection?.kind;
  const selectedId = selection?.data.id;
  const written = useRef(false);
  useEffect(() => {
    // The address as typed stays until something in the view changes.
    if (!written.current) {
      written.current = true;
      return;
    }
    // A followed player moves the map with every update: one write for a burst of moves, as
    // browsers ignore an address replaced too often.
    const pending = setTimeout(() => {
      const leaflet = map.current;
      const selected = selectedKind !== undefined && selectedId !== undefined ? { kind: selectedKind, id: selectedId } : awaited.current;
      const href = addressFor(window.location.href, {
        floor,
        categories,
        allCategoryCount: CATEGORY_NAMES.length,
        centre: leaflet !== null && view !== null ? view.centre : undefined,
        zoom: leaflet !== null && view !== null ? leaflet.getZoom() : undefined,
        selected,
      });
      if (href !== window.location.href) window.history.replaceState(window.history.state, "", href);
    }, addressDelayMs);
    return () => clearTimeout(pending);
  }, [floor, categories, view, map, selectedKind, selectedId]);

  // The addressed position and zoom open the first map; a rebuilt map keeps its own view.
  const opened = useRef(false);
  return useCallback(
    (leaflet: L.Map | null) => {
      if (leaflet === null || world === null || opening.at === null || opened.current) return;
      opened.current = true;
      const at = worldToMap(opening.at, world.map);
      leaflet.setView([at.lat, at.lng], opening.zoom ?? zoomLimits(world.map).defaultZoom, { animate: false });
    },
    [world, opening],
  );
}
