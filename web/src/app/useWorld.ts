import { useCallback, useEffect, useRef, useState } from "react";
import { apiResponse } from "../lib/api";
import { jsonOffThread } from "../lib/load/offThreadJson";
import { LiveFeed, browserSocket, feedAction, feedUrl } from "../lib/feed";
import { runSliced } from "../lib/cooperative";
import { comparePoisWork, keepUnchangedMap, keepUnchangedPois, loadWorld } from "../lib/world";
import type { Connection, World } from "../lib/types";
import { WorldLoads } from "../lib/worldLoads";

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The world data with its live feed: one bootstrap at start and on every (re)open of the feed,
 * feed messages applied in arrival order, and a fresh feed whenever the signed-in user changes.
 */
export function useWorld(onAuthChanged: () => void) {
  const [world, setWorld] = useState<World | null>(null);
  const [error, setError] = useState("");
  const [connection, setConnection] = useState<Connection>("connecting");
  const [feedGeneration, setFeedGeneration] = useState(0);
  const authChanged = useRef(onAuthChanged);
  authChanged.current = onAuthChanged;

  const shown = useRef(world);
  shown.current = world;

  // An answer that comes while a world is shown (the user may be searching) is parsed by a worker;
  // while none is, the page parses it itself, sooner than a worker's start and hand-over in pieces.
  const request = useCallback(async (path: string) => {
    const response = await apiResponse(path);
    return shown.current === null ? response.json() : jsonOffThread(response);
  }, []);

  const loads = useRef(new WorldLoads<World>());
  const reload = useCallback(async () => {
    const load = loads.current.begin();
    try {
      const loaded = await loadWorld(request);
      // In slices, against the POIs shown now; should others be shown by the time it ends, the
      // update compares with those instead.
      const against = shown.current?.pois;
      const comparison = against === undefined ? null : await runSliced(comparePoisWork(against, loaded.pois), new AbortController().signal);
      const next = loads.current.take(load, loaded);
      if (next === null) return;
      setWorld((previous) => keepUnchangedPois(keepUnchangedMap(next, previous), previous, comparison ?? undefined));
      setError("");
    } catch (failure) {
      if (loads.current.failed(load)) setError(errorMessage(failure));
    }
  }, [request]);

  useEffect(() => {
    void reload();
  }, [reload]);

  // The server filters the feed for the viewer it saw at the handshake; follow a new viewer.
  const userKey = world === null ? undefined : (world.user?.id ?? "");
  const feedUser = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (userKey === undefined) return;
    if (feedUser.current !== undefined && feedUser.current !== userKey) setFeedGeneration((g) => g + 1);
    feedUser.current = userKey;
  }, [userKey]);

  useEffect(() => {
    const feed = new LiveFeed({
      url: feedUrl(window.location),
      createSocket: browserSocket,
      onConnection: setConnection,
      onOpen: () => void reload(),
      onMessage: (text) => {
        const action = feedAction(text);
        if (action === null) return;
        if (action.kind === "update") {
          loads.current.updated(action.update);
          setWorld((current) => (current === null ? current : action.update(current)));
          return;
        }
        if (action.authChanged) authChanged.current();
        void reload();
      },
    });
    feed.start();
    return () => feed.stop();
  }, [feedGeneration, reload]);

  return { world, error, connection, reload };
}
