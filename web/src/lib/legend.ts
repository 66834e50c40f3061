// The map key's rows, from the legend the server sends.
import type { LegendEntry, MapConfig } from "./types";

/** The map key's rows: each kind once, in the server's order, with a colour a style can take. */
export function legendRows(map: MapConfig): { label: string; colour: string }[] {
  const seen = new Set<string>();
  const rows: { label: string; colour: string }[] = [];
  for (const entry of map.legend ?? []) {
    if (!isLegendEntry(entry) || seen.has(entry.kind)) continue;
    seen.add(entry.kind);
    rows.push({ label: entry.kind.charAt(0).toUpperCase() + entry.kind.slice(1), colour: entry.colour });
  }
  return rows;
}

function isLegendEntry(entry: unknown): entry is LegendEntry {
  if (entry === null || typeof entry !== "object") return false;
  const { kind, colour } = entry as Record<string, unknown>;
  return typeof kind === "string" && kind !== "" && typeof colour === "string" && /^#[0-9a-fA-F]{6}$/.test(colour);
}
