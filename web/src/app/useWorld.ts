// The world data kept current by the live feed: bootstraps, list refreshes and the connection's state.
import { useCallback, useEffect, useRef, useState } from "react";
import { apiRequest, apiResponse } from "../lib/api";
import { jsonOffThread } from "../lib/load/offThreadJson";
import { HEALTH_PATH } from "../lib/endpoints";
import { FEED_PROTOCOL, LiveFeed, browserSocket, feedUrl } from "../lib/feed";
import { DataClock, connectionState, sameConnection, type LinkState } from "../lib/feedHealth";
import { FeedDecoder, applyChanges, type WorldChange } from "../lib/feedMessages";
import { browserFrameBatch } from "../lib/frameBatch";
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

/** How often the data's age is looked at while nothing else changes. */
const AGE_CHECK_PERIOD = 1000;

/** Whether the server answers at all, asked when the feed cannot connect. */
async function serverAnswers(): Promise<boolean> {
  try {
    return (await fetch(HEALTH_PATH, { cache: "no-store" })).ok;
  } catch {
    return false;
  }
}

/**
 * The world data with its live feed: one bootstrap each time the feed opens, the lists a
 * "world.updated" names fetched alone, feed messages applied in arrival order, and a fresh feed
 * (with its bootstrap) whenever the signed-in user changes.
 *
 * The server subscribes a connection to the feed before it answers the handshake, so a world
 * asked for after the feed opened misses no change, while one asked for before it may miss those
 * made in between. So the page's first world waits for the feed's first open (and is loaded
 * without it when the feed fails or is slow to open; its later open loads again).
 *
 * The feed's changes are gathered and applied at most once per animation frame. The connection
 * says what the feed says: live, some seconds behind, reconnecting, or the server unreachable
 * (the feed cannot connect and the server does not answer).
 */
export function useWorld(onAuthChanged: () => void) {
  const [world, setWorld] = useState<World | null>(null);
  const [error, setError] = useState("");
  const [connection, setConnection] = useState<Connection>({ state: "connecting" });
  const [feedGeneration, setFeedGeneration] = useState(0);
  const authChanged = useRef(onAuthChanged);
  authChanged.current = onAuthChanged;

  const shown = useRef(world);
  shown.current = world;

  const link = useRef<LinkState>("connecting");
  const clock = useRef(new DataClock());
  // Set only when it changes: the check runs after every world change and every second.
  const said = useRef(connection);
  const judgeConnection = useCallback(() => {
    const next = connectionState(link.current, shown.current?.server ?? null, clock.current, Date.now());
    if (sameConnection(said.current, next)) return;
    said.current = next;
    setConnection(next);
  }, []);
  useEffect(judgeConnection, [world, judgeConnection]);
  useEffect(() => {
    const timer = setInterval(judgeConnection, AGE_CHECK_PERIOD);
    return () => clearInterval(timer);
  }, [judgeConnection]);

  // An answer that comes while a world is shown (the user may be searching) is parsed by a worker;
  // while none is, the page parses it itself, sooner than a worker's start and hand-over in pieces.
  // The time its head came is when its data was current (the parse may take a while).
  const answered = useRef({ at: 0, date: null as string | null });
  const request = useCallback(async (path: string) => {
    const response = await apiResponse(path);
    answered.current = { at: Date.now(), date: response.headers.get("Date") };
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
      const answer = answered.current;
      // In slices, against the POIs shown now; should others be shown by the time it ends, the
      // update compares with those instead.
      const against = shown.current?.pois;
      const comparison = against === undefined ? null : await runSliced(comparePoisWork(against, loaded.pois), new AbortController().signal);
      const next = loads.current.take(load, loaded);
      if (next === null) return;
      clock.current.fresh(loaded.server.lastIngest, answer.at, answer.date);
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
    const changes = browserFrameBatch<WorldChange>((batch) => {
      const update = (current: World) => applyChanges(current, batch);
      loads.current.updated(update);
      setWorld((current) => (current === null ? current : update(current)));
    });
    const linkTo = (state: LinkState) => {
      link.current = state;
      judgeConnection();
    };
    let stopped = false;
    let decoder = new FeedDecoder(false);
    const feed = new LiveFeed({
      url: feedUrl(window.location),
      createSocket: browserSocket,
      onConnection: (state) => {
        // Once the server is known to be unreachable, it stays so until it answers again.
        if (state === "connected" || link.current !== "unreachable") linkTo(state);
        if (state !== "reconnecting") return;
        loadUnopened();
        void serverAnswers().then((answers) => {
          if (stopped || link.current === "connected") return;
          linkTo(answers ? "reconnecting" : "unreachable");
        });
      },
      onOpen: (protocol) => {
        decoder = new FeedDecoder(protocol === FEED_PROTOCOL);
        loadForFeed();
      },
      onMessage: (text) => {
        const batch: WorldChange[] = [];
        for (const action of decoder.actions(text)) {
          switch (action.kind) {
            case "change":
              if (action.change.kind === "server" && typeof action.change.fields.lastIngest === "string") {
                clock.current.seen(action.change.fields.lastIngest, Date.now());
              }
              batch.push(action.change);
              break;
            case "refresh":
              void refresh(action.lists);
              break;
            case "reload":
              if (!action.authChanged) {
                void reload();
                break;
              }
              authChanged.current();
              restartFeed();
          }
        }
        changes.add(batch);
      },
    });
    feed.start();
    return () => {
      stopped = true;
      clearTimeout(unopened);
      changes.cancel();
      feed.stop();
    };
  }, [feedGeneration, reload, refresh, restartFeed, judgeConnection]);

  return { world, error, connection, reload, refresh, reopen };
}
