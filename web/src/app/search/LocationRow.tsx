// One row of the location lists: the place, its matched item, distance and estimate.
import { MapPin } from "lucide-react";
import { categoryStyle } from "../../lib/places";
import { itemDisplayName } from "../../lib/search/itemName";
import { rowText } from "../../lib/search/ordering";
import type { SearchResult } from "../../lib/search/searchLocations";
import type { Point } from "../../lib/search/ordering";

interface LocationRowProps {
  result: SearchResult;
  point: Point | null;
  /** What names the place when no item matched. */
  fallback: string;
  chosen?: boolean;
  pin?: boolean;
  onChoose: () => void;
}

/** One location: its name, and the matched item (or the fallback) with distance, place and estimate. */
export function LocationRow({ result, point, fallback, chosen = false, pin = false, onChoose }: LocationRowProps) {
  const what = result.item === null ? fallback : itemDisplayName(result.item.item);
  return (
    <button type="button" className={`location-row${chosen ? " chosen" : ""}`} aria-current={chosen || undefined} onClick={onChoose}>
      {pin && <MapPin size={15} aria-hidden="true" className="location-pin" style={{ color: categoryStyle(result.poi.category).colour }} />}
      <span className="location-text">
        <span className="location-name">{result.poi.name}</span>
        <span className="location-detail">
          {what} · {rowText(result, point)}
        </span>
      </span>
    </button>
  );
}
