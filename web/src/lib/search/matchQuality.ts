// How well a loot entry's item matches a search text.
import { itemSearchInfo } from "./itemInfo";
import { normalizeSearch } from "./normalize";

/** A loot entry as far as the item match is concerned. */
export interface ItemEntry {
  item: string;
  category: string;
}

/**
 * How well an entry matches a search text: 3 the id, readable name or an alias is the text,
 * 2 one of them contains it, 1 every word of the text appears somewhere in the entry, else 0.
 */
export function matchQuality(text: string): (entry: ItemEntry) => number {
  const wanted = normalizeSearch(text);
  const words = text
    .toLowerCase()
    .split(/\s+/)
    .map(normalizeSearch)
    .filter((word) => word !== "");
  if (wanted === "") return () => 0;
  return (entry) => {
    const info = itemSearchInfo(entry.item, entry.category);
    if (info.raw === wanted || info.name === wanted || info.aliases.includes(wanted)) return 3;
    if (info.raw.includes(wanted) || info.name.includes(wanted) || info.aliases.some((alias) => alias.includes(wanted))) return 2;
    return words.length > 0 && words.every((word) => info.all.includes(word)) ? 1 : 0;
  };
}
