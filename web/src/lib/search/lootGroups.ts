// A place's likely loot grouped by item category, the useful ones first.
import type { Loot, POI } from "../types";

const usefulByCategory: Readonly<Record<string, readonly string[]>> = {
  Weapons: ["Firearms", "Ammunition", "Gun accessories"],
  Police: ["Firearms", "Ammunition", "Gun accessories", "Clothing & protection"],
  Military: ["Firearms", "Ammunition", "Gun accessories", "Medical", "Camping"],
  Tools: ["Tools", "Building materials"],
  Industrial: ["Tools", "Building materials", "Fuel & vehicle parts"],
  Medical: ["Medical"],
  Books: ["Books & maps"],
  Education: ["Books & maps", "Stationery & household"],
  Food: ["Food", "Drinks", "Cooking"],
  Fuel: ["Fuel & vehicle parts", "Tools"],
  Vehicles: ["Fuel & vehicle parts", "Tools", "Electronics"],
  Farm: ["Farming", "Tools", "Food"],
  Fire: ["Tools", "Medical", "Clothing & protection"],
};

const barRooms = new Set(["bar", "barstorage", "restaurant", "restaurantkitchen", "cafe", "cafekitchen"]);
const barUseful = ["Drinks", "Food", "Cooking"];

const generalUseful = [
  "Tools",
  "Building materials",
  "Medical",
  "Food",
  "Drinks",
  "Firearms",
  "Ammunition",
  "Gun accessories",
  "Books & maps",
  "Electronics",
  "Fuel & vehicle parts",
  "Farming",
  "Fishing & trapping",
  "Camping",
  "Clothing & protection",
  "Cooking",
];

/** Categories nobody sets out to loot; they come after every other category. */
const lowInterest = new Set(["Cleaning & hygiene", "Stationery & household", "Unclassified", "Other", "Bags & containers"]);

/** The item categories worth a trip to this place, most wanted first. */
export function usefulCategories(poi: Pick<POI, "category" | "rooms">): readonly string[] {
  if (Object.hasOwn(usefulByCategory, poi.category)) return usefulByCategory[poi.category];
  if ((poi.rooms ?? []).some((room) => barRooms.has(room.toLowerCase()))) return barUseful;
  return generalUseful;
}

export interface LootGroup {
  category: string;
  items: Loot[];
  useful: boolean;
}

const collator = new Intl.Collator();

/** A place's likely loot by item category: useful ones first, in their order of preference. */
export function groupLoot(poi: Pick<POI, "category" | "rooms" | "loot">): LootGroup[] {
  const useful = usefulCategories(poi);
  const byCategory = new Map<string, Loot[]>();
  for (const entry of poi.loot) {
    const items = byCategory.get(entry.category);
    if (items === undefined) byCategory.set(entry.category, [entry]);
    else items.push(entry);
  }
  const groups = [...byCategory].map(([category, items]) => ({
    category,
    items: items.sort((a, b) => b.score - a.score || collator.compare(a.item, b.item)),
    useful: useful.includes(category),
  }));
  const rank = (group: LootGroup) =>
    group.useful ? useful.indexOf(group.category) : useful.length + (lowInterest.has(group.category) ? 1 : 0);
  return groups.sort((a, b) => rank(a) - rank(b) || collator.compare(a.category, b.category));
}
