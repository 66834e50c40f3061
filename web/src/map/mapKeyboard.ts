// The map as one tab stop whose arrow keys move the focus between the places in view.
// The map as one tab stop: the arrow keys move the focus between the places in view, Enter opens
// the focused one, Escape goes back to the map, Tab goes on past it. Moving the focus never
// moves the view; with no place ahead the arrows do nothing, and with none in view at all they
// pan the map as before.
import L from "leaflet";
import { directionOf, nextPlace } from "./roving";

interface Place {
  element: HTMLElement;
  x: number;
  y: number;
}

export class MapKeyboard {
  private readonly container: HTMLElement;
  private last: HTMLElement | null = null;
  private readonly unlisten: () => void;

  constructor(private readonly leaflet: L.Map) {
    this.container = leaflet.getContainer();
    this.container.setAttribute("role", "application");
    this.container.setAttribute("aria-roledescription", "map");
    this.container.setAttribute("aria-keyshortcuts", "ArrowUp ArrowDown ArrowLeft ArrowRight Enter Escape");
    const keydown = (event: KeyboardEvent) => this.onKey(event);
    // A browser scrolls an overflow-hidden box to show what takes the focus; the map does not.
    const scrolled = () => {
      if (this.container.scrollTop !== 0) this.container.scrollTop = 0;
      if (this.container.scrollLeft !== 0) this.container.scrollLeft = 0;
    };
    const focusin = (event: FocusEvent) => {
      if (event.target instanceof HTMLElement && event.target.classList.contains("map-place")) this.last = event.target;
    };
    this.container.addEventListener("keydown", keydown, true);
    this.container.addEventListener("scroll", scrolled);
    this.container.addEventListener("focusin", focusin);
    this.unlisten = () => {
      this.container.removeEventListener("keydown", keydown, true);
      this.container.removeEventListener("scroll", scrolled);
      this.container.removeEventListener("focusin", focusin);
    };
  }

  /** After a redraw: a focused place that the redraw took away gives the focus back to the map. */
  recover(): void {
    if (this.last !== null && !this.last.isConnected && (document.activeElement === document.body || document.activeElement === null)) {
      this.last = null;
      this.container.focus({ preventScroll: true });
    }
  }

  dispose(): void {
    this.unlisten();
  }

  /** The places drawn in view, where they stand in the container; read without a layout. */
  private places(): Place[] {
    const size = this.leaflet.getSize();
    const pane = L.DomUtil.getPosition(this.leaflet.getPane("mapPane")!);
    const found: Place[] = [];
    for (const element of this.container.querySelectorAll<HTMLElement>(".leaflet-marker-pane .map-place")) {
      const at = L.DomUtil.getPosition(element);
      if (at === undefined) continue;
      const x = at.x + pane.x;
      const y = at.y + pane.y;
      if (x >= 0 && y >= 0 && x <= size.x && y <= size.y) found.push({ element, x, y });
    }
    return found;
  }

  private onKey(event: KeyboardEvent): void {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const target = event.target as HTMLElement;
    const onPlace = target.classList.contains("map-place");
    if (target !== this.container && !onPlace) return;
    if (onPlace && (event.key === "Enter" || event.key === " ")) {
      event.preventDefault();
      target.click();
      return;
    }
    if (onPlace && event.key === "Escape") {
      event.preventDefault();
      this.container.focus({ preventScroll: true });
      return;
    }
    const direction = event.shiftKey ? null : directionOf(event.key);
    if (direction === null) return;
    const places = this.places();
    if (places.length === 0) return; // the map's own panning keys
    event.preventDefault();
    event.stopPropagation();
    const size = this.leaflet.getSize();
    const from = onPlace ? places.find((place) => place.element === target) : this.last?.isConnected ? places.find((place) => place.element === this.last) : undefined;
    let index: number;
    if (from !== undefined && from.element !== target) index = places.indexOf(from);
    else {
      const origin = from ?? { x: size.x / 2, y: size.y / 2 };
      index = nextPlace(places, origin.x, origin.y, direction);
      if (index < 0 && from === undefined) index = nearest(places, origin.x, origin.y);
    }
    if (index >= 0) places[index].element.focus({ preventScroll: true });
  }
}

function nearest(places: readonly Place[], x: number, y: number): number {
  let best = -1;
  let bestDistance = Infinity;
  places.forEach((place, i) => {
    const distance = (place.x - x) ** 2 + (place.y - y) ** 2;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  });
  return best;
}
