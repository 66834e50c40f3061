// Texts of the top bar, the map stage and the status bar, worked out from the server status.
import { floorName } from "./places";
import type { MapConfig, ServerStatus } from "./types";

/** The highest and lowest floor that the floor buttons reach. */
export const HIGHEST_FLOOR = 31;
export const LOWEST_FLOOR = -32;

export function playerCountLine(server: Pick<ServerStatus, "online" | "playerCount" | "maxPlayers">): string {
  return server.online ? `${server.playerCount} / ${server.maxPlayers} survivors online` : "Live player count unavailable";
}

const hasTiles = (map: Pick<MapConfig, "tileUrl">) => !!map.tileUrl;

/** The pill beside the world pill: shown in demo mode and whenever the map has no tiles. */
export function demoPill(server: Pick<ServerStatus, "demo">, map: Pick<MapConfig, "tileUrl">): { title: string; detail: string } | null {
  if (!server.demo && hasTiles(map)) return null;
  return {
    title: server.demo ? "DEMO SESSION" : "TILES NOT CONFIGURED",
    detail: hasTiles(map) ? "Sample live data" : "Illustrative terrain · not game-world tiles",
  };
}

export function mapCredit(map: Pick<MapConfig, "tileUrl">): string {
  return `${hasTiles(map) ? "SERVER WORLD MAP" : "ORIGINAL DEMO CARTOGRAPHY"} · WARDMERE`;
}

/** The status bar's health text and its report text (with the local time of the last report). */
export function statusTexts(
  server: Pick<ServerStatus, "demo" | "online" | "lastIngest">,
  localTime: (timestamp: string) => string,
): { health: string; report: string } {
  const health = server.demo
    ? "Demo intelligence feed"
    : server.online
      ? "World connection healthy"
      : server.lastIngest
        ? "World feed delayed"
        : "Waiting for world feed";
  const report = server.demo
    ? "Sample positions & loot · connect your server for live intelligence"
    : server.lastIngest
      ? `Last report ${localTime(server.lastIngest)}`
      : "Waiting for first server report";
  return { health, report };
}

/** The floor tool: the floor's name, and which of its buttons still move. */
export function floorTool(floor: number): { label: string; up: boolean; down: boolean } {
  return { label: floorName(floor), up: floor < HIGHEST_FLOOR, down: floor > LOWEST_FLOOR };
}

/** The floor one button press leads to, held within the buttons' range. */
export function stepFloor(floor: number, step: 1 | -1): number {
  return Math.min(HIGHEST_FLOOR, Math.max(LOWEST_FLOOR, floor + step));
}
