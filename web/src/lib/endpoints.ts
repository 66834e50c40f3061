// Every server path the page calls, each with what it sends and what it gets back.
import type { ApiRequest } from "./api";
import type { HistoryPoint, Marker } from "./types";
import type { WorldList } from "./worldLists";

/** Put before every REST path below by apiRequest. */
export const API_ROOT = "/api/v1";

/** The live feed, on the page's own host. */
export const FEED_PATH = "/ws";

/** Answers while the server runs, whoever asks. */
export const HEALTH_PATH = "/healthz";

/** A marker as the page sends it; the server gives it its id. */
export type NewMarker = Omit<Marker, "id">;

/** The whole world the viewer may see, loot tables in their compact form; read by worldFromDocument. */
export const fetchBootstrap = (request: ApiRequest): Promise<unknown> => request("/bootstrap?compactLoot=1");

/** One world list, unchecked. */
export const fetchWorldList = (request: ApiRequest, name: WorldList): Promise<unknown> => request(`/${name}`);

/** A player's recent positions, oldest first. */
export const fetchPlayerHistory = (request: ApiRequest, playerId: string): Promise<HistoryPoint[]> =>
  request(`/players/${encodeURIComponent(playerId)}/history`) as Promise<HistoryPoint[]>;

export const signInWithCode = (request: ApiRequest, code: string, remember: boolean): Promise<unknown> =>
  request("/auth/team", { code, remember });

export const signInAsAdmin = (request: ApiRequest, username: string, password: string): Promise<unknown> =>
  request("/auth/login", { username, password });

export const signOut = (request: ApiRequest): Promise<unknown> => request("/auth/logout", {});

export const addMarker = (request: ApiRequest, marker: NewMarker): Promise<unknown> => request("/markers", marker);

export const removeMarker = (request: ApiRequest, markerId: string): Promise<unknown> =>
  request(`/markers/${encodeURIComponent(markerId)}`, undefined, "DELETE");
