// Which drawn item lies under a point, for markers drawn on a canvas rather than as elements.

/**
 * The index of the item whose centre lies within the radius of (x, y), the nearest one, and of
 * those equally near the one drawn last (it is on top). Positions are pairs in `xy`; -1: none.
 */
export function hitTest(xy: ArrayLike<number>, count: number, x: number, y: number, radius: number): number {
  let best = -1;
  let bestDistance = radius * radius;
  for (let i = 0; i < count; i++) {
    const dx = xy[2 * i] - x;
    const dy = xy[2 * i + 1] - y;
    const distance = dx * dx + dy * dy;
    if (distance <= bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}
