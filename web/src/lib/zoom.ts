// The map's zoom range and the bands of zoom that decide what is drawn.
import type { MapConfig } from "./types";

export interface ZoomLimits {
  minZoom: number;
  /** Highest zoom with native tiles. */
  nativeMaxZoom: number;
  /** Highest zoom of the map: two more when tiles exist, to enlarge the last ones. */
  maxZoom: number;
  defaultZoom: number;
}

export function zoomLimits(map: MapConfig): ZoomLimits {
  const nativeMaxZoom = map.maxZoom ?? 4;
  return {
    minZoom: map.minZoom ?? -3,
    nativeMaxZoom,
    maxZoom: nativeMaxZoom + (map.tileUrl ? 2 : 0),
    defaultZoom: map.defaultZoom ?? 0,
  };
}

export function isZoomedOut(zoom: number, defaultZoom: number): boolean {
  return zoom < defaultZoom - 0.5;
}

export interface ZoomBands {
  overview: boolean;
  towns: boolean;
  buildings: boolean;
  residences: boolean;
}

export function zoomBands(map: MapConfig, zoom: number): ZoomBands {
  const s = Math.hypot(map.scaleX, map.scaleY) * 2 ** zoom;
  return { overview: s < 0.6, towns: s < 3, buildings: s >= 3, residences: s >= 8 };
}
