// A canvas over the map's view for layers that draw many markers in one element.
// A canvas over the view, kept in place as the map pans and scaled with its zoom animation, for
// layers that draw many markers in one element instead of one element each.
import L from "leaflet";
import type { CanvasPlacing } from "./dotPlacing";

type Internals = { _latLngToNewLayerPoint(latlng: L.LatLng, zoom: number, center: L.LatLng): L.Point };

/** Share of the view's size drawn beyond each edge, so that a short drag shows no empty band. */
const PADDING = 0.1;

export abstract class CanvasLayer extends L.Layer {
  protected readonly canvas: HTMLCanvasElement;
  protected readonly context: CanvasRenderingContext2D;
  /** Map coordinates to canvas pixels at the zoom of the last placing, and the canvas size in CSS pixels. */
  protected placing: CanvasPlacing = { scale: 1, dx: 0, dy: 0, width: 0, height: 0 };
  /** Between the start and the end of a zoom the canvas is scaled as a picture and not drawn. */
  protected zooming = false;
  private topLeft: L.LatLng | null = null;

  constructor(className: string, pane: string) {
    super({ pane });
    this.canvas = document.createElement("canvas");
    this.canvas.className = `${className} leaflet-zoom-animated`;
    this.canvas.setAttribute("aria-hidden", "true");
    this.context = this.canvas.getContext("2d")!;
  }

  override onAdd(map: L.Map): this {
    this.getPane()!.appendChild(this.canvas);
    this.place(map);
    return this;
  }

  override onRemove(): this {
    this.canvas.remove();
    return this;
  }

  override getEvents(): { [name: string]: L.LeafletEventHandlerFn } {
    return {
      moveend: () => this.place(this._map),
      viewreset: () => this.place(this._map),
      zoomstart: () => (this.zooming = true),
      zoomend: () => {
        this.zooming = false;
        this.place(this._map);
      },
      zoom: () => this.follow(this._map.getCenter(), this._map.getZoom()),
      zoomanim: (event) => {
        const { center, zoom } = event as L.ZoomAnimEvent;
        this.follow(center, zoom);
      },
    };
  }

  /** Draws the whole canvas for the current placing. */
  protected abstract draw(): void;

  /** Puts the canvas over the view (with its padding) at the current zoom and draws it. */
  protected place(map: L.Map): void {
    const size = map.getSize();
    const pad = size.multiplyBy(PADDING).round();
    const min = map.containerPointToLayerPoint([0, 0]).subtract(pad).round();
    const ratio = window.devicePixelRatio || 1;
    const width = size.x + 2 * pad.x;
    const height = size.y + 2 * pad.y;
    if (this.canvas.width !== Math.round(width * ratio) || this.canvas.height !== Math.round(height * ratio)) {
      this.canvas.width = Math.round(width * ratio);
      this.canvas.height = Math.round(height * ratio);
      this.canvas.style.width = `${width}px`;
      this.canvas.style.height = `${height}px`;
    }
    L.DomUtil.setPosition(this.canvas, min);
    this.context.setTransform(ratio, 0, 0, ratio, 0, 0);
    const origin = map.getPixelOrigin();
    this.placing = { scale: 2 ** map.getZoom(), dx: -origin.x - min.x, dy: -origin.y - min.y, width, height };
    this.topLeft = map.layerPointToLatLng(min);
    this.draw();
  }

  /** Scales and moves the drawn picture as the map's zoom runs. */
  private follow(center: L.LatLng, zoom: number): void {
    if (this.topLeft === null) return;
    const map = this._map as L.Map & Internals;
    const offset = map._latLngToNewLayerPoint(this.topLeft, zoom, center);
    L.DomUtil.setTransform(this.canvas, offset, map.getZoomScale(zoom, Math.log2(this.placing.scale)));
  }

  /** Where a point of the container lies on the canvas. */
  protected fromContainer(point: L.Point): { x: number; y: number } {
    const layer = this._map.containerPointToLayerPoint(point);
    const at = L.DomUtil.getPosition(this.canvas);
    return { x: layer.x - at.x, y: layer.y - at.y };
  }
}
