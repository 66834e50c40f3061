// Whether a canvas of moving dots needs painting again: painting costs the whole canvas, and
// a dot moving a few pixels a second changes nothing visible in most frames.

/**
 * True when the dots (pairs in `next`, ids in `nextIds`) differ from those painted: another set
 * or order, or one of them moved by at least the tolerance in pixels on either axis.
 */
export function needsRepaint(painted: ArrayLike<number>, paintedIds: readonly string[], next: ArrayLike<number>, nextIds: readonly string[], tolerance: number): boolean {
  if (paintedIds.length !== nextIds.length) return true;
  for (let i = 0; i < nextIds.length; i++) {
    if (paintedIds[i] !== nextIds[i]) return true;
    if (Math.abs(painted[2 * i] - next[2 * i]) >= tolerance || Math.abs(painted[2 * i + 1] - next[2 * i + 1]) >= tolerance) return true;
  }
  return false;
}

/**
 * Dots a second a moving canvas may paint: painting is rastering the whole canvas, which with
 * a thousand dots and their name tags in view costs most of a frame of a slow machine.
 */
const DOTS_PAINTED_PER_SECOND = 12_000;
const FRAME_MS = 1000 / 60;
const LONGEST_GAP_MS = 200;

/**
 * The least time between two paintings of gliding dots, by how many are in view: none (every
 * frame) for a few hundred, then longer as they grow, so that the movement is drawn at a lower
 * rate rather than taking the page's main thread.
 */
export function glidePaintGap(dots: number): number {
  const gap = (dots * 1000) / DOTS_PAINTED_PER_SECOND;
  return gap <= FRAME_MS ? 0 : Math.min(LONGEST_GAP_MS, gap);
}
