// The POI categories and their styles, the towns, and the labels of places and floors.
import type { ShapeName } from "./iconShapes";
import type { POI } from "./types";

export interface CategoryStyle {
  name: string;
  colour: string;
  /** The category's picture on the map and in the lists; each category has its own. */
  icon: ShapeName;
}

/** The POI categories in the order used everywhere in the client. */
export const CATEGORIES: readonly CategoryStyle[] = [
  { name: "Weapons", colour: "#c18f6e", icon: "crosshair" },
  { name: "Books", colour: "#b4a482", icon: "book-open" },
  { name: "Medical", colour: "#bd7771", icon: "cross" },
  { name: "Food", colour: "#9aa774", icon: "apple" },
  { name: "Tools", colour: "#c3a568", icon: "wrench" },
  { name: "Fuel", colour: "#c19a6a", icon: "fuel" },
  { name: "Vehicles", colour: "#7e9fab", icon: "car" },
  { name: "Police", colour: "#879eb7", icon: "shield" },
  { name: "Fire", colour: "#ba7b62", icon: "flame" },
  { name: "Military", colour: "#a49f72", icon: "swords" },
  { name: "Storage", colour: "#a99d81", icon: "boxes" },
  { name: "Industrial", colour: "#a99d81", icon: "factory" },
  { name: "Residential", colour: "#83917b", icon: "house" },
  { name: "Entertainment", colour: "#a589a0", icon: "ticket" },
  { name: "Hospitality", colour: "#baa18a", icon: "hotel" },
  { name: "Education", colour: "#a9a77d", icon: "graduation-cap" },
  { name: "Government", colour: "#8b9d9e", icon: "landmark" },
  { name: "Farm", colour: "#8d9d71", icon: "wheat" },
  { name: "Other", colour: "#9da79b", icon: "map-pin" },
];

export const CATEGORY_NAMES: readonly string[] = CATEGORIES.map((c) => c.name);

const categoryByName = new Map(CATEGORIES.map((c) => [c.name, c]));
const unknownCategory: Pick<CategoryStyle, "colour" | "icon"> = { colour: "#aaa", icon: "circle-dot" };

export function categoryStyle(category: string): Pick<CategoryStyle, "colour" | "icon"> {
  return categoryByName.get(category) ?? unknownCategory;
}

export interface Town {
  name: string;
  x: number;
  y: number;
  city: boolean;
}

/** Town reference points on floor 0. */
export const TOWNS: readonly Town[] = [
  { name: "Louisville", x: 13100, y: 2250, city: true },
  { name: "West Point", x: 11650, y: 6850, city: false },
  { name: "Riverside", x: 6450, y: 5450, city: false },
  { name: "Muldraugh", x: 10750, y: 9950, city: false },
  { name: "Brandenburg", x: 2050, y: 6050, city: false },
  { name: "Ekron", x: 650, y: 9750, city: false },
  { name: "Irvington", x: 2450, y: 14200, city: false },
  { name: "Echo Creek", x: 3600, y: 10950, city: false },
  { name: "March Ridge", x: 10150, y: 12800, city: false },
  { name: "Fallas Lake", x: 7250, y: 8300, city: false },
  { name: "Rosewood", x: 8150, y: 11650, city: false },
  { name: "Valley Station", x: 13450, y: 5300, city: false },
];

const genericNames = new Set([
  "Building",
  "Residence",
  "Food Supplies",
  "Medical Facility",
  "Bookstore / Library",
  "Warehouse / Storage",
  "Entertainment",
  "Office",
]);

const roomLabels: readonly [RegExp, string][] = [
  [/^liquorstore/, "Liquor Store"],
  [/^(furniturestore|furnitureshowroom)/, "Furniture Store"],
  [/^clothingstore/, "Clothing Store"],
  [/^(conveniencestore|cornerstore)/, "Corner Store"],
  [/^pharmacy/, "Pharmacy"],
  [/^bookstore/, "Bookstore"],
  [/^library/, "Library"],
  [/^bakery(kitchen)?$/, "Bakery"],
  [/^cafe(kitchen)?$/, "Cafe"],
  [/^restaurant/, "Restaurant"],
  [/^supermarket/, "Supermarket"],
  [/^grocery/, "Grocery Store"],
];

const labels = new WeakMap<object, string>();

/** The label a POI shows: its own name, or for generic names the most telling room. */
export function poiLabel(poi: Pick<POI, "name" | "subtype" | "rooms">): string {
  // POI records are never changed in place, so a label is worked out once per record.
  let label = labels.get(poi);
  if (label === undefined) {
    label = labelOf(poi);
    labels.set(poi, label);
  }
  return label;
}

function labelOf(poi: Pick<POI, "name" | "subtype" | "rooms">): string {
  if (!genericNames.has(poi.name)) return poi.name || poi.subtype || "Building";
  const rooms = (poi.rooms ?? []).map((room) => room.toLowerCase());
  for (const [pattern, label] of roomLabels) {
    if (rooms.some((room) => pattern.test(room))) return label;
  }
  return poi.name;
}

/** The one name of a floor, wherever the page names one. */
export function floorName(floor: number): string {
  return floor === 0 ? "Ground floor" : `Floor ${floor}`;
}

/** The map label: POIs of another floor than the one viewed name their floor. */
export function mapLabel(poi: Pick<POI, "name" | "subtype" | "rooms" | "z">, viewedFloor: number): string {
  const label = poiLabel(poi);
  return poi.z === viewedFloor ? label : `${label} · ${floorName(poi.z)}`;
}
