// Where map labels go: the pixel boxes of town and building names, and which of them survive overlap.
import type { MapConfig } from "./types";

export interface Box {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

const BUCKET = 128;

/** Greedy label placement: a box survives unless it overlaps one that survived before it. */
export function dropOverlaps(boxes: readonly Box[]): Set<string> {
  const buckets = new Map<string, Box[]>();
  const kept = new Set<string>();
  for (const box of boxes) {
    const cells: string[] = [];
    const x0 = Math.floor(box.x / BUCKET);
    const x1 = Math.floor((box.x + box.width) / BUCKET);
    const y0 = Math.floor(box.y / BUCKET);
    const y1 = Math.floor((box.y + box.height) / BUCKET);
    let clear = true;
    for (let cx = x0; cx <= x1 && clear; cx++) {
      for (let cy = y0; cy <= y1 && clear; cy++) {
        const key = `${cx},${cy}`;
        cells.push(key);
        if ((buckets.get(key) ?? []).some((other) => overlaps(box, other))) clear = false;
      }
    }
    if (!clear) continue;
    kept.add(box.id);
    for (const key of cells) {
      const list = buckets.get(key);
      if (list === undefined) buckets.set(key, [box]);
      else list.push(box);
    }
  }
  return kept;
}

function overlaps(a: Box, b: Box): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** Town names show only on 42's tiled map, and not below ground. */
export function townLabelsActive(map: MapConfig, floor: number, townsLayer: boolean): boolean {
  return townsLayer && !!map.tileUrl && map.build === 42 && floor >= 0;
}

/** The pixel box a town name takes: centred on the town, 32 high from 16 above it. */
export function townBox(id: string, name: string, city: boolean, x: number, y: number): Box {
  const width = name.length * (city ? 15 : 11) + 16;
  return { id, x: x - width / 2, y: y - 16, width, height: 32 };
}

const MAX_LABEL_WIDTH = 180;

/** The pixel box a building name takes beside its dot. */
export function nameBox(id: string, x: number, y: number, textWidth: number): Box {
  return { id, x: x + 9, y: y - 12, width: Math.min(textWidth, MAX_LABEL_WIDTH) + 14, height: 24 };
}
