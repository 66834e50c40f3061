// What a search text is compared with for one item in a category, kept across searches.
import { itemDisplayName } from "./itemName";
import { normalizeSearch } from "./normalize";

/** What a search text is compared with, for one (item, category). */
export interface ItemSearchInfo {
  raw: string;
  name: string;
  aliases: readonly string[];
  /** Everything above, the category and for ammunition a few words players use, run together. */
  all: string;
}

/** Other names players search by, keyed by the item id without its module, in lower case. */
const aliasesByItem: Readonly<Record<string, readonly string[]>> = {
  blowtorch: ["welding torch", "propane torch"],
};

export const ITEM_INFO_CACHE_LIMIT = 20_000;

const cache = new Map<string, ItemSearchInfo>();

function aliasesOf(item: string): readonly string[] {
  const id = item.slice(item.lastIndexOf(".") + 1).toLowerCase();
  return Object.hasOwn(aliasesByItem, id) ? aliasesByItem[id].map(normalizeSearch) : [];
}

/** The search info of an item in a category, kept across searches. */
export function itemSearchInfo(item: string, category: string): ItemSearchInfo {
  const key = `${item}\u0000${category}`;
  let info = cache.get(key);
  if (info === undefined) {
    const raw = normalizeSearch(item);
    const name = normalizeSearch(itemDisplayName(item));
    const aliases = aliasesOf(item);
    const ammunition = category === "Ammunition" ? "ammobulletsrounds" : "";
    info = { raw, name, aliases, all: raw + name + aliases.join("") + normalizeSearch(category) + ammunition };
    // A full cache starts again rather than tracking use: the catalog's items are far fewer.
    if (cache.size >= ITEM_INFO_CACHE_LIMIT) cache.clear();
    cache.set(key, info);
  }
  return info;
}

/** How many infos the cache holds now. */
export function itemInfoCacheSize(): number {
  return cache.size;
}
