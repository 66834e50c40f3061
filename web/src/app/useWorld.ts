import { useCallback, useEffect, useRef, useState } from "react";
import { apiRequest } from "../lib/api";
import { LiveFeed, browserSocket, feedAction, feedUrl } from "../lib/feed";
import { FeedLoads } from "../lib/feedLoads";
import { keepUnchangedMap, keepUnchangedPois, loadWorld } from "../lib/world";
import type { Connection, World } from "../lib/types";

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The world data with its live feed: a bootstrap on every (re)open of the feed, the first of
 * which is the page's first (or one without the feed when it fails or is slow to open), feed
 * messages applied in arrival order, and a fresh feed whenever the signed-in user changes.
 */
export function useWorld(onAuthChanged: () => void) {
  const [world, setWorld] = useState<World | null>(null);
  const [error, setError] = useState("");
  const [connection, setConnection] = useState<Connection>("connecting");
  const [feedGeneration, setFeedGeneration] = useState(0);
  const authChanged = useRef(onAuthChanged);
  authChanged.current = onAuthChanged;

  const reload = useCallback(async () => {
    try {
      const next = await loadWorld(apiRequest);
      setWorld((previous) => keepUnchangedPois(keepUnchangedMap(next, previous), previous));
      setError("");
    } catch (failure) {
      setError(errorMessage(failure));
    }
  }, []);

  const [loads] = useState(() => new FeedLoads({ load: () => void reload() }));
  useEffect(() => {
    loads.start();
    return () => loads.stop();
  }, [loads]);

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
      onConnection: (state) => {
        setConnection(state);
        if (state === "reconnecting") loads.feedClosed();
      },
      onOpen: () => loads.feedOpened(),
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
  }, [feedGeneration, loads, reload]);

  return { world, error, connection, reload };
}
