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
