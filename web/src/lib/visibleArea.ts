// The part of the map that panels laid over it leave in sight.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * The free box of `map` once each cover is taken off the side it stands against: a cover taller
 * than half the map trims the side its middle is nearer to, a cover wider than half the map
 * (a bottom sheet) the top or bottom. Covers that miss the map, or leave nothing, change nothing.
 */
export function visibleBox(map: Box, covers: readonly Box[]): Box {
  // Members copied one by one: a DOMRect's are getters that spreading would lose.
  let free = { left: map.left, top: map.top, right: map.right, bottom: map.bottom };
  const width = map.right - map.left;
  const height = map.bottom - map.top;
  for (const cover of covers) {
    const left = Math.max(cover.left, free.left);
    const right = Math.min(cover.right, free.right);
    const top = Math.max(cover.top, free.top);
    const bottom = Math.min(cover.bottom, free.bottom);
    if (left >= right || top >= bottom) continue;
    const next = { ...free };
    if (bottom - top > height / 2 && right - left <= width / 2) {
      if ((left + right) / 2 < (map.left + map.right) / 2) next.left = right;
      else next.right = left;
    } else if (right - left > width / 2) {
      if ((top + bottom) / 2 > (map.top + map.bottom) / 2) next.bottom = top;
      else next.top = bottom;
    } else continue;
    if (next.left < next.right && next.top < next.bottom) free = next;
  }
  return free;
}

/** The middle of the visible part, in the map's own pixels (its top left corner is 0, 0). */
export function visibleCentre(map: Box, covers: readonly Box[]): { x: number; y: number } {
  const free = visibleBox(map, covers);
  return { x: (free.left + free.right) / 2 - map.left, y: (free.top + free.bottom) / 2 - map.top };
}
