// Where the arrow keys lead across the map's places: to the nearest place ahead, a place in line preferred over one off to the side.

export type Direction = "up" | "down" | "left" | "right";

const steps: Record<Direction, [number, number]> = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0] };

export function directionOf(key: string): Direction | null {
  switch (key) {
    case "ArrowUp":
      return "up";
    case "ArrowDown":
      return "down";
    case "ArrowLeft":
      return "left";
    case "ArrowRight":
      return "right";
    default:
      return null;
  }
}

/**
 * The index of the place to go to from (x, y) in screen pixels: among the places ahead (more
 * than one pixel along the direction), the one with the least distance along it plus twice its
 * distance across; the first of equals. -1 when nothing lies ahead.
 */
export function nextPlace(places: readonly { x: number; y: number }[], x: number, y: number, direction: Direction): number {
  const [sx, sy] = steps[direction];
  let best = -1;
  let bestScore = Infinity;
  for (let i = 0; i < places.length; i++) {
    const dx = places[i].x - x;
    const dy = places[i].y - y;
    const along = dx * sx + dy * sy;
    if (!(along > 1)) continue;
    const score = along + 2 * Math.abs(dx * sy - dy * sx);
    if (score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}
