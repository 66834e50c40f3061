// The live feed's socket: its address, protocol and reconnection with growing delays.
import { FEED_PATH } from "./endpoints";
import type { LinkState } from "./feedHealth";

/** The feed's protocol of one message per publication, asked for at the handshake. */
export const FEED_PROTOCOL = "wardmere.v2";

export const FIRST_RECONNECT_DELAY = 1000;
export const LAST_RECONNECT_DELAY = 15000;

export function nextReconnectDelay(delay: number): number {
  return Math.min(delay * 2, LAST_RECONNECT_DELAY);
}

/** The feed lives on the page's own host, over TLS exactly when the page is. */
export function feedUrl(location: Pick<Location, "protocol" | "host">): string {
  return `${location.protocol === "https:" ? "wss" : "ws"}://${location.host}${FEED_PATH}`;
}

export interface FeedSocket {
  /** The subprotocol the server chose; "" when it chose none (one event per message). */
  readonly protocol: string;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
  close(): void;
}

export interface FeedOptions {
  url: string;
  createSocket: (url: string, protocols: string[]) => FeedSocket;
  onConnection: (state: Exclude<LinkState, "unreachable">) => void;
  /** The socket is open, speaking `protocol`. */
  onOpen: (protocol: string) => void;
  onMessage: (text: string) => void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

/**
 * One WebSocket to the live feed that reopens itself after a close, waiting 1, 2, 4, 8 and then
 * 15 seconds between attempts; a successful open resets the wait.
 *
 * Each attempt asks for the protocol of one message per publication. Browsers fail a handshake
 * whose answer names no protocol when one was asked for, which is how an older server answers,
 * so a socket that closes without opening is tried again at once without asking; only when that
 * one fails too is the attempt over.
 */
export class LiveFeed {
  private socket: FeedSocket | null = null;
  private timer: unknown = null;
  private delay = FIRST_RECONNECT_DELAY;
  private stopped = false;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (handle: unknown) => void;

  constructor(private readonly options: FeedOptions) {
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  }

  start(): void {
    this.stopped = false;
    this.open();
  }

  /** Closes the socket for good and cancels a pending reconnection. */
  stop(): void {
    this.stopped = true;
    if (this.timer !== null) this.clearTimer(this.timer);
    this.timer = null;
    const socket = this.socket;
    this.socket = null;
    if (socket !== null) {
      socket.onopen = socket.onmessage = socket.onclose = socket.onerror = null;
      socket.close();
    }
  }

  private open(askProtocol = true): void {
    this.timer = null;
    this.options.onConnection("connecting");
    let socket: FeedSocket;
    try {
      socket = this.options.createSocket(this.options.url, askProtocol ? [FEED_PROTOCOL] : []);
    } catch {
      this.closed();
      return;
    }
    this.socket = socket;
    let opened = false;
    socket.onopen = () => {
      opened = true;
      this.delay = FIRST_RECONNECT_DELAY;
      this.options.onConnection("connected");
      this.options.onOpen(socket.protocol);
    };
    socket.onmessage = (event) => {
      if (typeof event.data === "string") this.options.onMessage(event.data);
    };
    socket.onerror = () => socket.close();
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      if (!opened && askProtocol) this.open(false);
      else this.closed();
    };
  }

  private closed(): void {
    if (this.stopped) return;
    this.options.onConnection("reconnecting");
    const wait = this.delay;
    this.delay = nextReconnectDelay(this.delay);
    this.timer = this.setTimer(() => this.open(), wait);
  }
}

/** A FeedSocket over the browser's WebSocket. */
export function browserSocket(url: string, protocols: string[]): FeedSocket {
  const ws = new WebSocket(url, protocols);
  const socket: FeedSocket = {
    get protocol() {
      return ws.protocol;
    },
    onopen: null,
    onmessage: null,
    onclose: null,
    onerror: null,
    close: () => ws.close(),
  };
  ws.onopen = (event) => socket.onopen?.(event);
  ws.onmessage = (event) => socket.onmessage?.(event);
  ws.onclose = (event) => socket.onclose?.(event);
  ws.onerror = (event) => socket.onerror?.(event);
  return socket;
}
