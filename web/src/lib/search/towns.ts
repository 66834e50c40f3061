// The towns a search text or a building names: "axe near rosewood", the nearest town.
import { floorName, TOWNS, type Town } from "../places";

/** How far from a town's reference point a building still counts as in that town, in tiles. */
export const TOWN_RADIUS = 2000;

interface Candidate {
  words: readonly string[];
  town: Town;
}

/**
 * Each town by its whole name, and a two-word name also by a first word of four letters or
 * more that starts no other town's name ("west" for West Point), in table order.
 */
const candidates: readonly Candidate[] = TOWNS.flatMap((town) => {
  const words = town.name.toLowerCase().split(" ");
  const first = words[0];
  const shared = TOWNS.some((other) => other !== town && other.name.toLowerCase().split(" ")[0] === first);
  const short = words.length > 1 && first.length >= 4 && !shared ? [{ words: [first], town }] : [];
  return [{ words, town }, ...short];
});

/** "axe near rosewood" → item text "axe" and Rosewood; a text naming no town stays whole. */
export function splitTownSuffix(text: string): { itemText: string; town: Town | null } {
  const words = text.trim().split(/\s+/).filter((word) => word !== "");
  const lowered = words.map((word) => word.toLowerCase());
  for (const candidate of candidates) {
    const start = lowered.length - candidate.words.length;
    if (start < 0 || !candidate.words.every((word, i) => lowered[start + i] === word)) continue;
    let before = words.slice(0, start);
    const last = before.at(-1)?.toLowerCase();
    if (last === "in" || last === "near") before = before.slice(0, -1);
    return { itemText: before.join(" "), town: candidate.town };
  }
  return { itemText: text, town: null };
}

/** The town closest to a point (the later one on a tie), when it lies within the town radius. */
export function nearestTown(point: { x: number; y: number }): Town | null {
  let best: Town | null = null;
  let bestDistance = Infinity;
  for (const town of TOWNS) {
    const distance = (town.x - point.x) ** 2 + (town.y - point.y) ** 2;
    if (distance <= bestDistance) {
      best = town;
      bestDistance = distance;
    }
  }
  return bestDistance <= TOWN_RADIUS ** 2 ? best : null;
}

/** "Near Rosewood · Ground floor", or the rounded position away from every town. */
export function describePlace(poi: { x: number; y: number; z: number }): string {
  const town = nearestTown(poi);
  const where = town === null ? `${Math.round(poi.x)}, ${Math.round(poi.y)}` : `Near ${town.name}`;
  return `${where} · ${floorName(poi.z)}`;
}
