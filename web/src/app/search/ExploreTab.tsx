// The Explore tab: location types, the sort control and the ordered locations.
import { forwardRef, useMemo } from "react";
import { CATEGORIES } from "../../lib/places";
import { ShapeIcon } from "../../map/ShapeIcon";
import { exploreHeading, townLine } from "../../lib/search/captions";
import type { POI } from "../../lib/types";
import { LocationRow } from "./LocationRow";
import { SortControl } from "./SortControl";
import type { LocationSearch } from "./useLocationSearch";
import "./search.css";

const GRID_CATEGORIES = CATEGORIES.slice(0, 8);

interface ExploreTabProps {
  pois: readonly POI[];
  search: LocationSearch;
  categories: ReadonlySet<string>;
  onToggleCategory: (category: string) => void;
  /** Draws every category (true) or none (false). */
  onAllCategories: (all: boolean) => void;
  onOpenLayers: () => void;
  selectedPoi: string | null;
  onSelectPoi: (poi: POI) => void;
}

/** The Explore tab: location types, the sort control and the ordered locations. */
export const ExploreTab = forwardRef<HTMLHeadingElement, ExploreTabProps>(function ExploreTab(props, resultsHeading) {
  const { search } = props;
  const counts = useMemo(() => {
    const byCategory = new Map<string, number>();
    for (const poi of props.pois) byCategory.set(poi.category, (byCategory.get(poi.category) ?? 0) + 1);
    return byCategory;
  }, [props.pois]);
  const anyDrawn = props.categories.size > 0;
  const resultText = search.completed?.text ?? "";
  const rows = search.results.slice(0, search.rowLimit);
  return (
    <section className="explore-tab">
      <p className="eyebrow">KNOW YOUR SURROUNDINGS</p>
      <h2>
        Your next supply run <span className="nowrap">starts here</span>
        <span className="accent">.</span>
      </h2>
      <p className="muted">Find a place. Make a plan. Stay alive.</p>

      <div className="section-line">
        <p className="eyebrow">LOCATION TYPES</p>
        <button type="button" className="link-button" onClick={() => props.onAllCategories(!anyDrawn)}>
          {anyDrawn ? "Clear all" : "Select all"}
        </button>
      </div>
      <div className="category-grid">
        {GRID_CATEGORIES.map((category) => (
          <button
            type="button"
            key={category.name}
            className="category-tile"
            aria-pressed={props.categories.has(category.name)}
            onClick={() => props.onToggleCategory(category.name)}
          >
            <span className="category-glyph" style={{ color: category.colour }} aria-hidden="true">
              <ShapeIcon name={category.icon} />
            </span>
            <span className="category-name">{category.name}</span>
            <span className="count">{counts.get(category.name) ?? 0}</span>
          </button>
        ))}
      </div>
      <button type="button" className="button wide" onClick={props.onOpenLayers}>
        All categories &amp; map layers
      </button>

      <SortControl search={search} />
      {search.town !== null && <p className="muted">{townLine(search.town)}</p>}

      <div className="section-line">
        <h3 className="eyebrow" ref={resultsHeading}>
          {exploreHeading(resultText, search.results)}
        </h3>
        <span className="count">{search.pending ? "Searching…" : `${search.results.length} locations`}</span>
      </div>
      {search.pending ? (
        <p className="search-status">Searching locations…</p>
      ) : (
        <div className="location-list">
          {rows.map((result) => (
            <LocationRow
              key={result.poi.id}
              result={result}
              point={search.reference.point}
              fallback={result.poi.subtype || result.poi.category}
              chosen={result.poi.id === props.selectedPoi}
              pin
              onChoose={() => props.onSelectPoi(result.poi)}
            />
          ))}
          {rows.length === 0 && <p className="search-status">No indexed places match this search.</p>}
          {search.results.length > rows.length && (
            <button type="button" className="button wide" onClick={search.showMoreRows}>
              Show more locations
            </button>
          )}
        </div>
      )}
      <p className="explore-foot">Good intel. Better odds.</p>
    </section>
  );
});
