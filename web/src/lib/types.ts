// Shapes of the server's bootstrap document and live feed, as the client reads them.

export interface ServerStatus {
  name: string;
  online: boolean;
  playerCount: number;
  maxPlayers: number;
  worldName: string;
  build: number;
  demo: boolean;
  lastIngest: string;
  /** When the catalog was loaded; the zero time when none was. */
  lastIndex?: string;
}

export interface User {
  id: string;
  username: string;
  role: string;
  faction?: string;
}

export interface MapConfig {
  tileUrl?: string;
  projection?: string;
  originX: number;
  originY: number;
  scaleX: number;
  scaleY: number;
  floorHeight?: number;
  renderedFloors?: number[] | null;
  centerX: number;
  centerY: number;
  minZoom?: number;
  maxZoom?: number;
  defaultZoom?: number;
  build?: number;
  /**
   * Per floor (its number as the key), the squares its tiles cover, as the edges [west x, north y,
   * east x, south y] with the last two exclusive; tiles outside are never asked for. A floor not
   * listed, or no list: unknown, every tile may be asked for.
   */
  tileBounds?: Record<string, number[]> | null;
  /** The base map's kinds of square and their colours, for the map key. */
  legend?: LegendEntry[] | null;
}

export interface LegendEntry {
  kind: string;
  colour: string;
}

export interface Loot {
  item: string;
  category: string;
  score: number;
  level: string;
}

export interface POI {
  id: string;
  name: string;
  category: string;
  subtype: string;
  x: number;
  y: number;
  z: number;
  source?: string;
  rooms?: string[] | null;
  loot: Loot[];
  lootKey?: string;
}

export interface Player {
  id: string;
  username: string;
  x: number;
  y: number;
  z: number;
  alive: boolean;
  health?: number;
  vehicle: boolean;
  vehicleType?: string;
  faction?: string;
  sessionStart: string;
  updatedAt: string;
  approximate?: boolean;
}

export interface Death {
  id: string;
  username: string;
  x: number;
  y: number;
  z: number;
  timestamp: string;
  cause?: string;
}

export interface Safehouse {
  id: string;
  name: string;
  owner: string;
  faction?: string;
  x: number;
  y: number;
  z: number;
  width: number;
  height: number;
  members?: string[] | null;
}

export interface Faction {
  id: string;
  name: string;
  members?: string[] | null;
}

export interface Marker {
  id: string;
  title: string;
  description: string;
  x: number;
  y: number;
  z: number;
  type: string;
  visibility: string;
}

export interface World {
  server: ServerStatus;
  user: User | null;
  map: MapConfig;
  pois: POI[];
  players: Player[];
  deaths: Death[];
  safehouses: Safehouse[];
  factions: Faction[];
  markers: Marker[];
}

/** A game position: tiles across (x), tiles down (y) and the floor (z). */
export interface Position {
  x: number;
  y: number;
  z: number;
}

export type SelectionKind = "poi" | "player" | "death" | "safehouse" | "marker";

export type Selectable = POI | Player | Death | Safehouse | Marker;

export interface Selection {
  kind: SelectionKind;
  data: Selectable;
}

/**
 * What the live indicator says: the feed is connecting or reconnecting, the server cannot be
 * reached at all, the data is live, or it is some whole seconds older than it should be.
 */
export type Connection =
  | { state: "connecting" | "reconnecting" | "unreachable" | "live" }
  | { state: "behind"; seconds: number };

export interface HistoryPoint {
  x: number;
  y: number;
  z: number;
  timestamp: string;
}
