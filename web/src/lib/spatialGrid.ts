// A fixed grid over map coordinates, so that a pan looks only at the points near the view instead of every point of a large catalog.

export interface SpatialGrid {
  cellSize: number;
  cells: Map<number, number[]>;
  count: number;
}

const OFFSET = 1 << 20;

function cellKey(column: number, row: number): number {
  return (column + OFFSET) * 2 * OFFSET + (row + OFFSET);
}

/** Files every point (by its index) under its cell; points without a finite position are left out. */
export function buildGrid(lat: ArrayLike<number>, lng: ArrayLike<number>, cellSize: number): SpatialGrid {
  const cells = new Map<number, number[]>();
  for (let i = 0; i < lat.length; i++) {
    if (!Number.isFinite(lat[i]) || !Number.isFinite(lng[i])) continue;
    const key = cellKey(Math.floor(lng[i] / cellSize), Math.floor(lat[i] / cellSize));
    const cell = cells.get(key);
    if (cell === undefined) cells.set(key, [i]);
    else cell.push(i);
  }
  return { cellSize, cells, count: lat.length };
}

/**
 * The indices, ascending, of the points in the cells that touch the area; a superset of the
 * points inside it. Null when the area spans so many cells that a plain scan is cheaper.
 */
export function queryGrid(grid: SpatialGrid, south: number, north: number, west: number, east: number): Int32Array | null {
  const firstColumn = Math.floor(west / grid.cellSize);
  const lastColumn = Math.floor(east / grid.cellSize);
  const firstRow = Math.floor(south / grid.cellSize);
  const lastRow = Math.floor(north / grid.cellSize);
  const span = (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
  if (!Number.isFinite(span) || span > grid.cells.size || span * 8 > grid.count) return null;
  const found: number[] = [];
  for (let column = firstColumn; column <= lastColumn; column++) {
    for (let row = firstRow; row <= lastRow; row++) {
      const cell = grid.cells.get(cellKey(column, row));
      if (cell !== undefined) for (const index of cell) found.push(index);
    }
  }
  // A typed array sorts numerically without a compare callback, much faster for large views.
  return Int32Array.from(found).sort();
}
