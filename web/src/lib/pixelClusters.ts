// Grouping of map items by pixel grid cell near the view.

export interface PixelBounds {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

export interface PixelGroup<T> {
  items: T[];
  /** Pixel position of the group's first item. */
  x: number;
  y: number;
}

export const CLUSTER_MARGIN = 64;

/** The bounds widened by the clustering margin: what counts as near the view. */
export function clusterArea(bounds: PixelBounds): PixelBounds {
  return {
    minX: bounds.minX - CLUSTER_MARGIN,
    minY: bounds.minY - CLUSTER_MARGIN,
    maxX: bounds.maxX + CLUSTER_MARGIN,
    maxY: bounds.maxY + CLUSTER_MARGIN,
  };
}

/**
 * Groups the items near the view by pixel grid cell. Items further than 64 pixels outside the
 * bounds (or without a finite position) are skipped; the groups come in order of their first
 * item. Positions come through two accessors so that a pass over a large catalog allocates
 * nothing per item.
 */
export function clusterByPixel<T>(
  items: readonly T[],
  pixelX: (item: T, index: number) => number,
  pixelY: (item: T, index: number) => number,
  bounds: PixelBounds,
  cell: number,
): PixelGroup<T>[] {
  const { minX, minY, maxX, maxY } = clusterArea(bounds);
  const groups = new Map<string, PixelGroup<T>>();
  for (let index = 0; index < items.length; index++) {
    const item = items[index];
    const x = pixelX(item, index);
    if (!(x >= minX && x <= maxX)) continue;
    const y = pixelY(item, index);
    if (!(y >= minY && y <= maxY)) continue;
    const key = `${Math.floor(x / cell)},${Math.floor(y / cell)}`;
    const group = groups.get(key);
    if (group === undefined) groups.set(key, { items: [item], x, y });
    else group.items.push(item);
  }
  return [...groups.values()];
}
