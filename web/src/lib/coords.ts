// Conversions between game squares, map coordinates and pixels, and typed coordinates read.
import type { MapConfig } from "./types";

/** A planar map coordinate: lng grows to the right, lat grows upwards on screen. */
export interface MapPoint {
  lat: number;
  lng: number;
}

export function isIsometric(map: MapConfig): boolean {
  return map.projection === "isometric";
}

export function worldToMap(p: { x: number; y: number; z?: number }, map: MapConfig): MapPoint {
  const dx = p.x - map.originX;
  const dy = p.y - map.originY;
  if (isIsometric(map)) {
    return {
      lat: -(dx + dy) * map.scaleY + (p.z ?? 0) * (map.floorHeight ?? 0),
      lng: (dx - dy) * map.scaleX,
    };
  }
  return { lat: -dy * map.scaleY, lng: dx * map.scaleX };
}

export function mapToWorld(point: MapPoint, map: MapConfig, floor: number): { x: number; y: number } {
  const u = point.lng / map.scaleX;
  if (isIsometric(map)) {
    const w = (-point.lat + floor * (map.floorHeight ?? 0)) / map.scaleY;
    return { x: (u + w) / 2 + map.originX, y: (w - u) / 2 + map.originY };
  }
  const w = -point.lat / map.scaleY;
  return { x: u + map.originX, y: w + map.originY };
}

/** Pixel position of a map point at a zoom: one map unit is 2^zoom pixels. */
export function mapToPixel(point: MapPoint, zoom: number): { x: number; y: number } {
  const scale = 2 ** zoom;
  return { x: point.lng * scale, y: -point.lat * scale };
}

const coordinatePattern = /^(-?\d+(?:\.\d+)?)[,\s/]+(-?\d+(?:\.\d+)?)(?:[,\s/]+(-?\d+))?$/;

/** Reads "x, y" or "x, y, z" (commas, blanks or slashes between); z is 0 when absent. */
export function parseCoordinates(text: string): { x: number; y: number; z: number } | null {
  const match = coordinatePattern.exec(text.trim());
  if (match === null) return null;
  return { x: Number(match[1]), y: Number(match[2]), z: match[3] === undefined ? 0 : Number(match[3]) };
}
