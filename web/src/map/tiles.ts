// The tile layer of one floor.
import L from "leaflet";
import { tileAddress } from "../lib/tileLayers";

/**
 * A tile layer whose template has its floor filled in already; only {z}, {x} and {y} are filled
 * per tile, and any other text of the template is left alone.
 */
export class FloorTileLayer extends L.TileLayer {
  constructor(private readonly template: string, options: L.TileLayerOptions) {
    super(template, options);
  }

  override getTileUrl(coords: L.Coords): string {
    return tileAddress(this.template, coords);
  }
}
