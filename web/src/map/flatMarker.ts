import L from "leaflet";

type Placing = { _setPos(pos: L.Point): void };
const placeMarker = (L.Marker.prototype as unknown as Placing)._setPos;

/**
 * A marker placed by a 2D translation where Leaflet uses translate3d: a 3D transform gives each
 * marker a compositing layer of its own, and with hundreds of badges in view every frame after
 * a search's restyle cost the compositor about as much CPU again as the main thread.
 */
export class FlatMarker extends L.Marker {
  _setPos(pos: L.Point): void {
    placeMarker.call(this, pos);
    const element = this.getElement();
    if (element !== undefined) element.style.transform = `translate(${pos.x}px,${pos.y}px)`;
  }
}
