// The "Sort locations" control: the ordering mode and its player or visible-area option.
import { SORT_MODES, type SortMode } from "../../lib/search/ordering";
import type { LocationSearch } from "./useLocationSearch";

/** "Sort locations": the ordering mode, its player or visible-area option, and what distances mean. */
export function SortControl({ search }: { search: LocationSearch }) {
  const { mode, chosen, available } = search;
  const showPlayer = mode === "player" || (mode === "best" && chosen !== null);
  const listed = chosen !== null && available.some((p) => p.id === chosen);
  return (
    <div className="sort-control">
      <label className="sort-field">
        <span>Sort locations</span>
        <select value={mode} onChange={(event) => search.chooseMode(event.target.value as SortMode)}>
          {SORT_MODES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      {mode === "map" && (
        <label className="check">
          <input type="checkbox" checked={search.visibleOnly} onChange={(event) => search.setVisibleOnly(event.target.checked)} />
          Only visible map area / floor
        </label>
      )}
      {showPlayer && (
        <label className="sort-field">
          <span>Player</span>
          <select aria-label="Distance from player" value={listed ? chosen : ""} onChange={(event) => search.choosePlayer(event.target.value)}>
            {!listed && (
              <option value="" disabled>
                {chosen !== null ? "Selected player unavailable" : "Choose a player"}
              </option>
            )}
            {available.map((player) => (
              <option key={player.id} value={player.id}>
                {player.username}
              </option>
            ))}
          </select>
        </label>
      )}
      <p className="sort-note">{search.note}</p>
    </div>
  );
}
