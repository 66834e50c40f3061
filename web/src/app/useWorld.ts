import { useCallback, useEffect, useRef, useState } from "react";
import { apiRequest } from "../lib/api";
import { offThreadRequest } from "../lib/load/offThreadRequest";
import { LiveFeed, browserSocket, feedAction, feedUrl } from "../lib/feed";
import { runSliced } from "../lib/cooperative";
import { comparePoisWork, keepUnchangedMap, keepUnchangedPois, loadWorld } from "../lib/world";
import type { Connection, World } from "../lib/types";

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

  // The page's first load is parsed on the main thread: nothing is shown yet, and a worker's start
  // and the hand-over in pieces would only make the world arrive later. Every later load (the
  // live feed's open among them) may come while the user is searching.
  const loads = useRef(0);

  const reload = useCallback(async () => {
    try {
      const next = await loadWorld(loads.current++ === 0 ? apiRequest : offThreadRequest);
      // In slices, against the POIs shown now; should others be shown by the time it ends, the
      // update compares with those instead.
      const against = shown.current?.pois;
      const comparison = against === undefined ? null : await runSliced(comparePoisWork(against, next.pois), new AbortController().signal);
      setWorld((previous) => keepUnchangedPois(keepUnchangedMap(next, previous), previous, comparison ?? undefined));
      setError("");
    } catch (failure) {
      setError(errorMessage(failure));
    }
  }, []);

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
