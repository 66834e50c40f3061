// What the search box finds: a position, survivors and likely locations.
import { Crosshair, ChevronRight, User } from "lucide-react";
import { parseCoordinates } from "../../lib/coords";
import { floorName } from "../../lib/places";
import { LIST_ROWS, listCaption, showingLine, townLine } from "../../lib/search/captions";
import { playersNamed } from "../../lib/search/players";
import type { Player, POI, Position } from "../../lib/types";
import { useFocusReturn } from "../useFocusReturn";
import { LocationRow } from "./LocationRow";
import { SortControl } from "./SortControl";
import type { LocationSearch } from "./useLocationSearch";
import "./search.css";

const PLAYER_ROWS = 5;

interface SearchListProps {
  text: string;
  search: LocationSearch;
  players: readonly Player[];
  onGoTo: (position: Position) => void;
  onSelectPlayer: (player: Player) => void;
  onSelectPoi: (poi: POI) => void;
  onViewAll: () => void;
}

/** What the global search box finds: a position, survivors and likely locations. */
export function SearchList({ text, search, players, onGoTo, onSelectPlayer, onSelectPoi, onViewAll }: SearchListProps) {
  // An entry chosen or left with Escape takes the list away; the focus goes back to the box.
  useFocusReturn();
  const coordinates = parseCoordinates(text);
  const matchingPlayers = playersNamed(players, text).slice(0, PLAYER_ROWS);
  const { results, completed, pending } = search;
  const resultText = completed?.text ?? "";
  return (
    <div className="search-list" role="region" aria-label="Search results">
      {coordinates !== null && (
        <button type="button" className="search-entry" onClick={() => onGoTo(coordinates)}>
          <Crosshair size={15} aria-hidden="true" />
          <span className="location-text">
            <span className="location-name">Go to coordinates</span>
            <span className="location-detail">{text}</span>
          </span>
        </button>
      )}
      {matchingPlayers.map((player) => (
        <button type="button" className="search-entry" key={player.id} onClick={() => onSelectPlayer(player)}>
          <User size={15} aria-hidden="true" />
          <span className="location-text">
            <span className="location-name">{player.username}</span>
            <span className="location-detail">Survivor · {floorName(player.z)}</span>
          </span>
        </button>
      ))}
      <SortControl search={search} />
      {pending ? (
        <p className="search-status">Searching locations…</p>
      ) : (
        results.length > 0 && (
          <div className="search-caption">
            <p className="eyebrow">{listCaption(resultText, results, search.mode, search.reference)}</p>
            <p className="muted">{showingLine(results.length)}</p>
            {search.town !== null && <p className="muted">{townLine(search.town)}</p>}
          </div>
        )
      )}
      {!pending &&
        results.slice(0, LIST_ROWS).map((result) => (
          <LocationRow
            key={result.poi.id}
            result={result}
            point={search.reference.point}
            fallback={result.poi.category}
            onChoose={() => onSelectPoi(result.poi)}
          />
        ))}
      {!pending && results.length === 0 && matchingPlayers.length === 0 && coordinates === null && (
        <p className="search-status">No matching locations or survivors.</p>
      )}
      {!pending && results.length > LIST_ROWS && (
        <button type="button" className="search-entry view-all" onClick={onViewAll}>
          <span className="location-text">
            <span className="location-name">View all {results.length} locations</span>
            <span className="location-detail">Open Explore and use Show more locations</span>
          </span>
          <ChevronRight size={15} aria-hidden="true" />
        </button>
      )}
      <p className="search-foot">Select a result to show its floor and location. Table estimates are relative, not spawn percentages or live stock.</p>
    </div>
  );
}
