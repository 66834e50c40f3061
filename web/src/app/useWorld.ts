import { useCallback, useEffect, useRef, useState } from "react";
import { apiRequest, apiResponse } from "../lib/api";
import { jsonOffThread } from "../lib/load/offThreadJson";
import { LiveFeed, browserSocket, feedAction, feedUrl } from "../lib/feed";
import { runSliced } from "../lib/cooperative";
import { comparePoisWork, keepUnchangedMap, keepUnchangedPois, loadWorld } from "../lib/world";
import type { Connection, World } from "../lib/types";
import { fetchList, listUpdate, type WorldList } from "../lib/worldLists";
import { WorldLoads } from "../lib/worldLoads";

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** How long the world waits for the live feed to open before it is loaded without it. */
export const FEED_OPEN_WAIT = 1500;

/**
 * The world data with its live feed: one bootstrap each time the feed opens, the lists a
 * "world.updated" names fetched alone, feed messages applied in arrival order, and a fresh feed
 * (with its bootstrap) whenever the signed-in user changes.
 *
 * The server subscribes a connection to the feed before it answers the handshake, so a world
 * asked for after the feed opened misses no change, while one asked for before it may miss those
 * made in between. So the page's first world waits for the feed's first open (and is loaded
 * without it when the feed fails or is slow to open; its later open loads again).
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

  // The server filters the feed for the viewer it saw at the handshake: the first world loaded for
  // a feed tells whom it serves, and a later one for another viewer gets a feed of its own.
  const feedFor = useRef<{ generation: number; user?: string }>({ generation: 0 });
  const restartFeed = useCallback(() => {
    feedFor.current = { generation: feedFor.current.generation + 1 };
    setFeedGeneration(feedFor.current.generation);
  }, []);
  const followViewer = useCallback(
    (generation: number, loaded: World) => {
      const feed = feedFor.current;
      if (generation !== feed.generation) return;
      const user = loaded.user?.id ?? "";
      if (feed.user === undefined) feed.user = user;
      else if (feed.user !== user) restartFeed();
    },
    [restartFeed],
  );

  const loads = useRef(new WorldLoads<World>());
  const reload = useCallback(async () => {
    const generation = feedFor.current.generation;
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
      followViewer(generation, next);
    } catch (failure) {
      if (loads.current.failed(load)) setError(errorMessage(failure));
    }
  }, [request, followViewer]);

  /** Fetches the named lists again, each alone, and puts them in the world shown. */
  const refresh = useCallback(async (lists: readonly WorldList[]) => {
    await Promise.all(
      lists.map(async (name) => {
        const load = loads.current.beginPart(name);
        try {
          const update = listUpdate(name, await fetchList(apiRequest, name));
          if (loads.current.takePart(load, update)) setWorld((current) => (current === null ? current : update(current)));
        } catch (failure) {
          if (loads.current.partFailed(load)) setError(errorMessage(failure));
        }
      }),
    );
  }, []);

  // Those waiting for the world of the next feed (a sign-in, a sign-out).
  const waitingForFeedWorld = useRef<(() => void)[]>([]);
  /** A fresh feed for a new viewer; done once the world it opened with is loaded. */
  const reopen = useCallback(
    () =>
      new Promise<void>((resolve) => {
        waitingForFeedWorld.current.push(resolve);
        restartFeed();
      }),
    [restartFeed],
  );

  useEffect(() => {
    let loadSent = false;
    const loadForFeed = () => {
      loadSent = true;
      clearTimeout(unopened);
      const waiting = waitingForFeedWorld.current.splice(0);
      void reload().finally(() => {
        for (const done of waiting) done();
      });
    };
    const loadUnopened = () => {
      if (!loadSent) loadForFeed();
    };
    const unopened = setTimeout(loadUnopened, FEED_OPEN_WAIT);
    const feed = new LiveFeed({
      url: feedUrl(window.location),
      createSocket: browserSocket,
      onConnection: (state) => {
        setConnection(state);
        if (state === "reconnecting") loadUnopened();
      },
      onOpen: loadForFeed,
      onMessage: (text) => {
        const action = feedAction(text);
        if (action === null) return;
        switch (action.kind) {
          case "update":
            loads.current.updated(action.update);
            setWorld((current) => (current === null ? current : action.update(current)));
            return;
          case "refresh":
            void refresh(action.lists);
            return;
          case "reload":
            if (!action.authChanged) {
              void reload();
              return;
            }
            authChanged.current();
            restartFeed();
        }
      },
    });
    feed.start();
    return () => {
      clearTimeout(unopened);
      feed.stop();
    };
  }, [feedGeneration, reload, refresh, restartFeed]);

  return { world, error, connection, reload, refresh, reopen };
}
