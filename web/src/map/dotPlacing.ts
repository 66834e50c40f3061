// Where gliding dots stand on a canvas at a moment: map positions to canvas pixels, and only the dots near enough to the canvas to show.
import { glideAt, type Glide } from "./motion";

/** Map coordinates to canvas pixels (x = lng × scale + dx, y = −lat × scale + dy) and the canvas size. */
export interface CanvasPlacing {
  scale: number;
  dx: number;
  dy: number;
  width: number;
  height: number;
}

/** How far beyond the canvas a dot still counts: its name tag can reach into view from there. */
export const DOT_MARGIN = 100;

/**
 * Writes the canvas positions of the dots within the margin of the canvas, in the order given,
 * as pairs into `into` (which must hold two numbers per dot), and gives their ids.
 */
export function placeDots(dots: Iterable<[string, { glide: Glide }]>, now: number, placing: CanvasPlacing, into: Float64Array): string[] {
  const { scale, dx, dy, width, height } = placing;
  const ids: string[] = [];
  for (const [id, dot] of dots) {
    const position = glideAt(dot.glide, now);
    const x = position.lng * scale + dx;
    const y = -position.lat * scale + dy;
    if (!(x >= -DOT_MARGIN && y >= -DOT_MARGIN && x <= width + DOT_MARGIN && y <= height + DOT_MARGIN)) continue;
    into[2 * ids.length] = x;
    into[2 * ids.length + 1] = y;
    ids.push(id);
  }
  return ids;
}
