// The page address as the keeper of the view: floor, drawn categories, centre, zoom and selection.
import { parseCoordinates } from "./coords";
import type { Position, SelectionKind } from "./types";

/** A selected item as the address names it. */
export interface AddressedItem {
  kind: SelectionKind;
  id: string;
}

export interface AddressState {
  floor: number;
  categories: string[];
  /** The position the map opens centred on. */
  at: Position | null;
  zoom: number | null;
  selected: AddressedItem | null;
}

const selectionKinds: readonly SelectionKind[] = ["poi", "player", "death", "safehouse", "marker"];

/** "poi:b-12" → the kind and the id (which may hold colons of its own). */
function readItem(text: string | null): AddressedItem | null {
  if (text === null) return null;
  const colon = text.indexOf(":");
  const kind = text.slice(0, colon) as SelectionKind;
  const id = text.slice(colon + 1);
  return colon > 0 && id !== "" && selectionKinds.includes(kind) ? { kind, id } : null;
}

function readNumber(text: string | null): number | null {
  if (text === null || text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

/** Reads the view from the page address. */
export function readAddress(search: string, allCategories: readonly string[]): AddressState {
  const params = new URLSearchParams(search);
  const categories = params.get("categories");
  const at = params.get("at");
  return {
    floor: readNumber(params.get("z")) ?? 0,
    categories: categories === null ? [...allCategories] : categories.split(",").filter((c) => c !== ""),
    at: at === null ? null : parseCoordinates(at),
    zoom: readNumber(params.get("zoom")),
    selected: readItem(params.get("selected")),
  };
}

function withParams(href: string, change: (params: URLSearchParams) => void): string {
  const url = new URL(href);
  const params = new URLSearchParams(url.search);
  change(params);
  // Commas and colons read better than %2C and %3A and need no escaping in a query.
  const query = params.toString().replace(/%2C/gi, ",").replace(/%3A/gi, ":");
  return `${url.origin}${url.pathname}${query ? `?${query}` : ""}${url.hash}`;
}

const itemText = (item: AddressedItem) => `${item.kind}:${item.id}`;

export interface ViewToKeep {
  floor: number;
  categories: readonly string[];
  allCategoryCount: number;
  /** The map's centre and zoom; none while the map is not there (what the address says stays). */
  centre?: { x: number; y: number };
  zoom?: number;
  selected: AddressedItem | null;
}

/** The address that keeps this view; parameters it does not know stay as they were. */
export function addressFor(href: string, view: ViewToKeep): string {
  return withParams(href, (params) => {
    params.set("z", String(view.floor));
    if (view.categories.length === view.allCategoryCount) params.delete("categories");
    else params.set("categories", view.categories.join(","));
    // Whole squares and hundredths of a zoom step are finer than anyone can see.
    if (view.centre !== undefined) params.set("at", `${Math.round(view.centre.x)},${Math.round(view.centre.y)},${view.floor}`);
    if (view.zoom !== undefined) params.set("zoom", String(Math.round(view.zoom * 100) / 100));
    if (view.selected === null) params.delete("selected");
    else params.set("selected", itemText(view.selected));
  });
}

/** The address that opens the map on an item, at its stored position and floor, with its panel. */
export function shareAddress(href: string, item: AddressedItem & Position): string {
  return withParams(href, (params) => {
    params.set("at", `${item.x},${item.y},${item.z}`);
    params.set("z", String(item.z));
    params.set("selected", itemText(item));
  });
}
