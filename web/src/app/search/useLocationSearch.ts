// The location search hook: its runner, ordering mode, reference player and row limit.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import {
  availablePlayers,
  defaultPlayer,
  orderResults,
  PLAYER_RESORT_TILES,
  referenceOf,
  settledPoint,
  sortNote,
  visibleResults,
  type Point,
  type Reference,
  type SortMode,
  type ViewArea,
} from "../../lib/search/ordering";
import { isPending, SearchRunner, type CompletedSearch } from "../../lib/search/runner";
import { prepareSearchIndex } from "../../lib/search/searchIndex";
import { SearchResults, type MatchedPois } from "../../lib/search/results";
import { searchFiltersPlaces } from "../../lib/search/mapFilter";
import { splitTownSuffix } from "../../lib/search/towns";
import type { Town } from "../../lib/places";
import type { Player, POI, World } from "../../lib/types";

export const FIRST_ROWS = 12;
export const MORE_ROWS = 24;

export interface LocationSearch {
  /** The text the shown results belong to (the last completed search). */
  completed: CompletedSearch | null;
  pending: boolean;
  /** The completed results in the chosen order, restricted to the view when asked. */
  results: SearchResults;
  /** The town the current text names, if any. */
  town: Town | null;
  mode: SortMode;
  chooseMode: (mode: SortMode) => void;
  chosen: string | null;
  choosePlayer: (id: string) => void;
  visibleOnly: boolean;
  setVisibleOnly: (on: boolean) => void;
  available: readonly Player[];
  reference: Reference;
  note: string;
  /** The POIs the map draws while a search or the visible-area restriction is on. */
  matched: MatchedPois | null;
  /** Rows the Explore list shows for the current text. */
  rowLimit: number;
  showMoreRows: () => void;
}

interface Inputs {
  /** None while the first world loads. */
  world: World | null;
  text: string;
  view: ViewArea | null;
  selectedPlayer: string | null;
  followed: string | null;
}

const nothing: readonly never[] = [];
const noResults = SearchResults.of([]);

/** The location search of the shell: its runner, ordering mode, reference player and row limit. */
export function useLocationSearch({ world, text, view, selectedPlayer, followed }: Inputs): LocationSearch {
  const pois: readonly POI[] = world?.pois ?? nothing;
  const players: readonly Player[] = world?.players ?? nothing;
  const username = world?.user?.username ?? null;
  const [runner] = useState(() => new SearchRunner());
  useEffect(() => runner.request(pois, text), [runner, pois, text]);
  useEffect(() => () => runner.cancel(), [runner]);
  useEffect(() => {
    const controller = new AbortController();
    void prepareSearchIndex(pois, controller.signal);
    return () => controller.abort();
  }, [pois]);
  const completed = useSyncExternalStore(runner.subscribe, () => runner.completed);

  const [mode, setMode] = useState<SortMode>("best");
  const [chosen, setChosen] = useState<string | null>(null);
  const [visibleOnly, setVisibleOnly] = useState(false);
  const [limit, setLimit] = useState({ text: "", rows: FIRST_ROWS });

  const available = useMemo(() => availablePlayers(players), [players]);
  const centre = view?.centre ?? null;
  const reference = useMemo(() => referenceOf(mode, chosen, available, centre), [mode, chosen, available, centre]);

  const map = world?.map;
  const restricted = mode === "map" && visibleOnly && view !== null && map !== undefined;
  // The order follows the view and the result set; a moving player reorders it only once moved
  // some way, and the distances shown stay those from the player's latest position.
  const kept = useRef<Point | null>(null);
  const sortPoint = settledPoint(kept.current, reference.byDistance ? reference.point : null, reference.player === null ? 0 : PLAYER_RESORT_TILES);
  kept.current = sortPoint;
  const byDistance = reference.byDistance;
  const results = useMemo(() => {
    const all = completed?.results ?? noResults;
    return orderResults(restricted ? visibleResults(all, view, map) : all, { point: sortPoint, player: null, byDistance });
  }, [completed, restricted, view, map, sortPoint, byDistance]);

  const searching = completed !== null && searchFiltersPlaces(completed.text, completed.results.length, players);
  // Outside the visible-area restriction this is the search's own mask of its matches.
  const matched = useMemo((): MatchedPois | null => {
    if (restricted) return { list: results.pois, mask: results.members };
    return searching && completed !== null ? { list: completed.results.pois, mask: completed.results.members } : null;
  }, [searching, restricted, results, completed]);

  const chooseMode = useCallback(
    (next: SortMode) => {
      setMode(next);
      if (next === "map") setChosen(null);
      if (next === "player" && chosen === null) {
        setChosen(defaultPlayer(available, selectedPlayer, followed, username));
      }
    },
    [chosen, available, selectedPlayer, followed, username],
  );

  const showMoreRows = useCallback(
    () => setLimit((current) => ({ text, rows: (current.text === text ? current.rows : FIRST_ROWS) + MORE_ROWS })),
    [text],
  );

  return {
    completed,
    pending: isPending(completed, pois, text),
    results,
    town: useMemo(() => splitTownSuffix(text).town, [text]),
    mode,
    chooseMode,
    chosen,
    choosePlayer: setChosen,
    visibleOnly,
    setVisibleOnly,
    available,
    reference,
    note: sortNote(mode, chosen, reference),
    matched,
    rowLimit: limit.text === text ? limit.rows : FIRST_ROWS,
    showMoreRows,
  };
}
