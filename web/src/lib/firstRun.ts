// What an administrator still has to set up, read from the bootstrap, and how to do it.
import type { MapConfig, ServerStatus, User } from "./types";

export type MissingPiece = "catalog" | "baseMap" | "game";

export interface SetupStep {
  piece: MissingPiece;
  title: string;
  /** The one command to run, or the one setting to make, that supplies it. */
  fix: string;
  how: string;
}

/** The server's catalog time when no catalog was ever loaded. */
const neverIndexed = /^0001-01-01T/;

interface Inputs {
  user: Pick<User, "role"> | null;
  server: Pick<ServerStatus, "demo" | "lastIngest" | "build"> & { lastIndex?: string };
  map: Pick<MapConfig, "tileUrl">;
  poiCount: number;
}

const indexer = (build: number) =>
  "sudo runuser -u wardmere -- wardmere-indexer -input /home/pzserver/pzserver/media/maps " +
  `-loot /home/pzserver/pzserver/media/lua/server/Items -build ${build} -output /var/lib/wardmere/data/catalog.json`;

/**
 * The pieces missing, for administrators only. A catalog is missing while none was loaded and no
 * place is known (one still loading after a restart has none for a moment, and then arrives);
 * the game while no report has come since the server started, unless the demo world stands in.
 */
export function setupSteps({ user, server, map, poiCount }: Inputs): SetupStep[] {
  if (user?.role !== "admin") return [];
  const steps: SetupStep[] = [];
  if (poiCount === 0 && (server.lastIndex === undefined || neverIndexed.test(server.lastIndex))) {
    steps.push({
      piece: "catalog",
      title: "No catalog of places is loaded",
      fix: indexer(server.build),
      how: "Run the indexer against the game's files (your paths may differ); the server takes the new catalog by itself.",
    });
  }
  if (!map.tileUrl) {
    steps.push({
      piece: "baseMap",
      title: "No base map is drawn",
      fix: `${indexer(server.build)} -tiles /var/lib/wardmere/data/map`,
      how: "The same indexer command with -tiles draws the map; the server picks it up within 10 seconds. Tiles of your own: set map.tile_url.",
    });
  }
  if (!server.demo && !server.lastIngest) {
    steps.push({
      piece: "game",
      title: "No report from the game yet",
      fix: "pz:\n  state_file: /home/pzserver/Zomboid/Lua/wardmere_state.txt",
      how: "Install the game-side mod on the game server, and name the file it writes in /etc/wardmere/config.yaml, then restart the service.",
    });
  }
  return steps;
}
