// A marker for the map's many element markers: cheap to place, and one of the places that the keyboard walks across without a tab stop of its own.
import L from "leaflet";

type Placing = { _setPos(pos: L.Point): void };
const placeMarker = (L.Marker.prototype as unknown as Placing)._setPos;

export interface FlatMarkerOptions extends L.MarkerOptions {
  /** What the marker is called for assistive technology; also its tooltip's text. */
  label?: string;
}

/**
 * A marker placed by a 2D translation where Leaflet uses translate3d: a 3D transform gives each
 * marker a compositing layer of its own, and with hundreds of badges in view every frame after
 * a search's restyle cost the compositor about as much CPU again as the main thread.
 *
 * Its element is a place of the map: reached with the arrow keys once the map has the focus
 * (never with Tab), and focusing it leaves the view where it is.
 */
export class FlatMarker extends L.Marker {
  declare options: FlatMarkerOptions;

  constructor(latLng: L.LatLngExpression, options: FlatMarkerOptions) {
    super(latLng, { ...options, keyboard: false, autoPanOnFocus: false });
  }

  override onAdd(map: L.Map): this {
    super.onAdd(map);
    const element = this.getElement();
    if (element !== undefined) {
      element.classList.add("map-place");
      element.tabIndex = -1;
      element.setAttribute("role", "button");
      if (this.options.label !== undefined) element.setAttribute("aria-label", this.options.label);
    }
    return this;
  }

  /** A new name for the marker, as a new marker would have it. */
  setLabel(label: string): void {
    this.options.label = label;
    const element = this.getElement();
    if (element !== undefined && element.getAttribute("aria-label") !== label) element.setAttribute("aria-label", label);
  }

  _setPos(pos: L.Point): void {
    placeMarker.call(this, pos);
    const element = this.getElement();
    if (element !== undefined) element.style.transform = `translate(${pos.x}px,${pos.y}px)`;
  }
}
