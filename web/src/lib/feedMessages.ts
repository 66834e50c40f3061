// Reads live feed messages (one event, or one publication of events a line each) into actions.
import type { Player, ServerStatus, World } from "./types";
import { changedLists, type WorldList } from "./worldLists";

/** A change to the world data; a run of them is applied in one pass by `applyChanges`. */
export type WorldChange =
  | { kind: "server"; fields: Partial<ServerStatus> }
  /**
   * The player's members to merge in, or with `whole` the player's record to put in its place;
   * a new id appends the player.
   */
  | { kind: "player"; fields: Record<string, unknown>; whole?: boolean }
  | { kind: "left"; id: unknown };

/** What one event of the live feed asks of the client. */
export type FeedAction =
  /** Fetch the bootstrap again; when the sign-in changed, selection, follow and trail go too. */
  | { kind: "reload"; authChanged: boolean }
  /** Fetch these lists again, each alone. */
  | { kind: "refresh"; lists: WorldList[] }
  /** Change the latest world data (only once world data exists). */
  | { kind: "change"; change: WorldChange };

/**
 * The events of one connection's messages. With `partialPlayers`, a player's position or state
 * may carry only the members that changed since the last frame about that player on this
 * connection (a member that is gone comes as null); a player's first frame, a join and the first
 * frame after a leave are whole. Those frames are completed here from the last one, and the
 * world's record of the player is replaced by the whole one: what the connection has said of the
 * player is all there is to it. A connection's decoder is new with each connection.
 */
export class FeedDecoder {
  private readonly lastFrames = new Map<string, Record<string, unknown>>();

  constructor(private readonly partialPlayers: boolean) {}

  /** The actions of one message in order; lines that cannot be read are left out. */
  actions(text: string): FeedAction[] {
    const actions: FeedAction[] = [];
    for (const line of text.split("\n")) {
      if (line.trim() === "") continue;
      const action = this.eventAction(line);
      if (action !== null) actions.push(action);
    }
    return actions;
  }

  private eventAction(line: string): FeedAction | null {
    let event: unknown;
    try {
      event = JSON.parse(line);
    } catch {
      return null;
    }
    if (event === null || typeof event !== "object") return null;
    const { type, data } = event as { type?: unknown; data?: unknown };
    switch (type) {
      case "auth.changed":
        return { kind: "reload", authChanged: true };
      case "world.updated": {
        const lists = changedLists(data);
        return lists === null ? { kind: "reload", authChanged: false } : { kind: "refresh", lists };
      }
    }
    if (data === null || typeof data !== "object" || Array.isArray(data)) return null;
    const fields = data as Record<string, unknown>;
    switch (type) {
      case "server.state":
        return { kind: "change", change: { kind: "server", fields: fields as Partial<ServerStatus> } };
      case "player.left":
        if (typeof fields.id === "string") this.lastFrames.delete(fields.id);
        return { kind: "change", change: { kind: "left", id: fields.id } };
      case "player.joined":
      case "player.position":
      case "player.state":
        return { kind: "change", change: this.playerChange(type === "player.joined", fields) };
    }
    return null;
  }

  private playerChange(joined: boolean, fields: Record<string, unknown>): WorldChange {
    if (!this.partialPlayers || typeof fields.id !== "string") return { kind: "player", fields };
    const last = joined ? undefined : this.lastFrames.get(fields.id);
    const whole = withoutNulls(last === undefined ? fields : { ...last, ...fields });
    this.lastFrames.set(fields.id, whole);
    return { kind: "player", fields: whole, whole: true };
  }
}

function withoutNulls(fields: Record<string, unknown>): Record<string, unknown> {
  if (!Object.values(fields).includes(null)) return fields;
  return Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== null));
}

/**
 * The world after a run of changes, as if each had been applied in turn: the player list is
 * copied once, not once per change, which matters when one publication moves a thousand players.
 */
export function applyChanges(world: World, changes: readonly WorldChange[]): World {
  let server = world.server;
  const list = new PlayerEdit(world.players);
  for (const change of changes) {
    if (change.kind === "server") server = { ...server, ...change.fields };
    else if (change.kind === "player") list.put(change.fields, change.whole === true);
    else list.remove(change.id);
  }
  const players = list.result();
  if (players === world.players && server === world.server) return world;
  return { ...world, server, players };
}

/** A player list changed in place once it is copied; a removed player leaves a hole until the end. */
class PlayerEdit {
  private players: (Player | null)[] | null = null;
  private indexOf: Map<unknown, number> | null = null;
  private removed = false;

  constructor(private readonly original: Player[]) {}

  /** Merges the members into the player's record, or with `whole` puts them in its place. */
  put(fields: Record<string, unknown>, whole: boolean): void {
    const index = this.index().get(fields.id);
    const players = this.own();
    if (index === undefined) {
      this.index().set(fields.id, players.length);
      players.push(fields as unknown as Player);
    } else {
      players[index] = whole ? (fields as unknown as Player) : { ...players[index]!, ...fields };
    }
  }

  remove(id: unknown): void {
    const index = this.index().get(id);
    if (index === undefined) return;
    this.own()[index] = null;
    this.index().delete(id);
    this.removed = true;
  }

  result(): Player[] {
    if (this.players === null) return this.original;
    return this.removed ? this.players.filter((player): player is Player => player !== null) : (this.players as Player[]);
  }

  private index(): Map<unknown, number> {
    if (this.indexOf !== null) return this.indexOf;
    // The first of a repeated id is the one changed, as a search from the front would find.
    const indexOf = new Map<unknown, number>();
    this.original.forEach((player, index) => {
      if (!indexOf.has(player.id)) indexOf.set(player.id, index);
    });
    this.indexOf = indexOf;
    return indexOf;
  }

  private own(): (Player | null)[] {
    this.players ??= this.original.slice();
    return this.players;
  }
}
