import { parseCoordinates } from "./coords";

export interface AddressState {
  floor: number;
  categories: string[];
  at: { x: number; y: number; z: number } | null;
}

/** Reads the floor, the drawn categories and the shared position from the page address. */
export function readAddress(search: string, allCategories: readonly string[]): AddressState {
  const params = new URLSearchParams(search);
  const floor = Number(params.get("z") ?? "");
  const categories = params.get("categories");
  const at = params.get("at");
  return {
    floor: Number.isFinite(floor) ? floor : 0,
    categories: categories === null ? [...allCategories] : categories.split(",").filter((c) => c !== ""),
    at: at === null ? null : parseCoordinates(at),
  };
}

function withParams(href: string, change: (params: URLSearchParams) => void): string {
  const url = new URL(href);
  const params = new URLSearchParams(url.search);
  change(params);
  // Commas read better than %2C and need no escaping in a query.
  const query = params.toString().replace(/%2C/gi, ",");
  return `${url.origin}${url.pathname}${query ? `?${query}` : ""}${url.hash}`;
}

/** The address after a floor or category change; other parameters stay as they were. */
export function addressFor(href: string, floor: number, categories: readonly string[], allCount: number): string {
  return withParams(href, (params) => {
    params.set("z", String(floor));
    if (categories.length === allCount) params.delete("categories");
    else params.set("categories", categories.join(","));
  });
}

/** The address that opens the map on an item: its stored position and its floor. */
export function shareAddress(href: string, item: { x: number; y: number; z: number }): string {
  return withParams(href, (params) => {
    params.set("at", `${item.x},${item.y},${item.z}`);
    params.set("z", String(item.z));
  });
}
