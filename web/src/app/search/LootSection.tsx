// A place's likely loot in the detail panel, grouped by category, each item a search for other places.
import { useMemo, useState } from "react";
import { Search } from "lucide-react";
import { itemDisplayName } from "../../lib/search/itemName";
import { groupLoot } from "../../lib/search/lootGroups";
import { matchQuality } from "../../lib/search/matchQuality";
import type { POI } from "../../lib/types";
import "./search.css";

const FIRST_CHIPS = 6;
const MORE_CHIPS = 24;

interface LootSectionProps {
  poi: POI;
  /** Looks for other places with this item (its readable name). */
  onFindItem: (name: string) => void;
}

/**
 * A building's likely loot by item category, useful groups first. Mount it with a key per POI:
 * the view, the search text and the chip counts start afresh for each place.
 */
export function LootSection({ poi, onFindItem }: LootSectionProps) {
  const [view, setView] = useState<"useful" | "all">("useful");
  const [filter, setFilter] = useState("");
  const [chips, setChips] = useState<Record<string, number>>({});
  const groups = useMemo(() => groupLoot(poi), [poi]);
  const usefulCount = groups.reduce((sum, g) => sum + (g.useful ? g.items.length : 0), 0);
  const allCount = poi.loot.length;
  const searching = filter !== "";

  const shown = useMemo(() => {
    if (searching) {
      const quality = matchQuality(filter);
      return groups.map((g) => ({ ...g, items: g.items.filter((entry) => quality(entry) > 0) })).filter((g) => g.items.length > 0);
    }
    return view === "all" ? groups : groups.filter((g) => g.useful);
  }, [groups, searching, filter, view]);

  return (
    <section className="loot-section">
      <div className="section-line">
        <p className="eyebrow">LIKELY LOOT</p>
        <span className="badge">ESTIMATES</span>
      </div>
      {allCount === 0 ? (
        <p className="muted">No distribution data has been indexed for this location.</p>
      ) : (
        <>
          <p className="muted">Useful supplies first. Select an item to find other likely locations.</p>
          <div className="loot-views" role="group" aria-label="Loot view">
            <button type="button" aria-pressed={view === "useful"} onClick={() => setView("useful")}>
              Useful here {usefulCount}
            </button>
            <button type="button" aria-pressed={view === "all"} onClick={() => setView("all")}>
              All supplies {allCount}
            </button>
          </div>
          <label className="loot-filter">
            <Search size={13} aria-hidden="true" />
            <input
              type="search"
              value={filter}
              placeholder="Find an item in this building…"
              aria-label="Find an item in this building…"
              onChange={(event) => setFilter(event.target.value)}
            />
          </label>
          {searching && <p className="muted">Searching all supplies in this building.</p>}
          {shown.map((group) => {
            const count = chips[group.category] ?? FIRST_CHIPS;
            return (
              <div className="loot-group" key={group.category}>
                <div className="section-line">
                  <h3 className="loot-group-title">{group.category}</h3>
                  <span className="count">
                    {group.items.length} {group.items.length === 1 ? "item type" : "item types"}
                  </span>
                </div>
                <div className="loot-chips">
                  {group.items.slice(0, count).map((entry, position) => {
                    const name = itemDisplayName(entry.item);
                    return (
                      <button
                        type="button"
                        className="loot-chip"
                        key={`${entry.item}:${position}`}
                        title={`Find likely locations for ${name}`}
                        onClick={() => onFindItem(name)}
                      >
                        {name}
                      </button>
                    );
                  })}
                </div>
                {group.items.length > count && (
                  <button
                    type="button"
                    className="link-button"
                    onClick={() => setChips((current) => ({ ...current, [group.category]: count + MORE_CHIPS }))}
                  >
                    Show more {group.category.toLowerCase()}
                  </button>
                )}
              </div>
            );
          })}
          {shown.length === 0 && (
            <p className="muted">
              {searching ? "No indexed items match this search." : "No specialist supplies identified. Check All supplies for the full list."}
            </p>
          )}
          {view === "useful" && !searching && allCount > usefulCount && (
            <button type="button" className="button wide" onClick={() => setView("all")}>
              View {allCount - usefulCount} other supply types, including everyday items
            </button>
          )}
        </>
      )}
      <p className="loot-note">
        Estimates from this location’s indexed rooms. In shared buildings, neighbouring shops and shared rooms can have separate locations. Counts
        are item types, not quantities. Actual contents depend on server settings and previous looting.
      </p>
      <p className="loot-source">
        {poi.source || "World index"} · {(poi.rooms ?? []).length} indexed rooms
      </p>
    </section>
  );
}
