// What the detail panel shows for each kind of selection, and which actions it offers.
import { sessionDuration } from "./format";
import type { Death, Marker, Player, POI, Safehouse, Selection, SelectionKind } from "./types";

export interface DetailView {
  /** The tag on the header art. */
  tag: string;
  eyebrow: string;
  title: string;
  /** The heading above the pairs. */
  section?: string;
  warning?: string;
  description?: string;
  pairs: [label: string, value: string][];
  note?: string;
}

export interface DetailContext {
  admin: boolean;
  /** Whether the server leaves players' factions out for this viewer. */
  factionsHidden: boolean;
  now: number;
  /** Local time alone, and local date and time, of an RFC 3339 text. */
  localTime: (timestamp: string) => string;
  localDateTime: (timestamp: string) => string;
}

export function detailView({ kind, data }: Selection, context: DetailContext): DetailView {
  switch (kind) {
    case "poi": {
      const poi = data as POI;
      return { tag: poi.category, eyebrow: poi.subtype, title: poi.name, pairs: [] };
    }
    case "player":
      return playerView(data as Player, context);
    case "death": {
      const death = data as Death;
      return {
        tag: "LAST KNOWN LOCATION",
        eyebrow: "DEATH",
        title: death.username,
        warning: "A survivor's story ended here.",
        pairs: [
          ["Reported", context.localDateTime(death.timestamp)],
          ["Cause", death.cause || "Unknown"],
        ],
      };
    }
    case "safehouse": {
      const house = data as Safehouse;
      return {
        tag: "SECURE PERIMETER",
        eyebrow: "SAFEHOUSE",
        title: house.name,
        section: "SAFEHOUSE INTELLIGENCE",
        pairs: [
          ["Owner", house.owner],
          ["Faction", house.faction || "Unaffiliated"],
          ["Bounds", `${house.width} × ${house.height} tiles`],
          ["Members", house.members?.length ? house.members.join(", ") : "Restricted"],
        ],
      };
    }
    case "marker": {
      const marker = data as Marker;
      return {
        tag: "FIELD INTELLIGENCE",
        eyebrow: "MARKER",
        title: marker.title,
        description: marker.description || "No additional field notes.",
        pairs: [
          ["Type", marker.type],
          ["Visibility", marker.visibility],
        ],
      };
    }
  }
}

function playerView(player: Player, context: DetailContext): DetailView {
  const pairs: [string, string][] = [
    ["Status", player.alive ? "Alive" : "Dead"],
    ["Faction", playerFaction(player, context.factionsHidden)],
    ["Session", sessionDuration(player.sessionStart, context.now)],
    ["Movement", player.vehicle ? player.vehicleType || "In vehicle" : "On foot"],
  ];
  if (typeof player.health === "number" && Number.isFinite(player.health)) pairs.push(["Health", `${Math.round(player.health)}%`]);
  pairs.push(["Last signal", context.localTime(player.updatedAt)]);
  if (context.admin) pairs.push(["Identifier", player.id]);
  return {
    tag: "SURVIVOR SIGNAL",
    eyebrow: player.alive ? "ONLINE SURVIVOR" : "DECEASED",
    title: player.username,
    section: "SURVIVOR INTELLIGENCE",
    pairs,
    note: player.approximate ? "This is an approximate position, protected by server privacy settings." : undefined,
  };
}

/**
 * Outside demo mode the server sends a viewer who is not signed in no faction of any player, and a
 * signed-in viewer only players seen in full: only then does a missing faction mean none.
 */
export function factionsHiddenFrom(world: { user: unknown; server: { demo: boolean } }): boolean {
  return world.user === null && !world.server.demo;
}

export function playerFaction(player: Pick<Player, "faction">, factionsHidden: boolean): string {
  return player.faction || (factionsHidden ? "Hidden" : "Unaffiliated");
}

export type DetailAction = "follow" | "unfollow" | "waypoint" | "trail" | "centre" | "share" | "delete";

/** The panel's buttons, main one first. */
export function detailActions(kind: SelectionKind, viewer: { following: boolean; admin: boolean; signedIn: boolean }): DetailAction[] {
  const actions: DetailAction[] = [];
  if (kind === "player") {
    actions.push(viewer.following ? "unfollow" : "follow");
    if (viewer.admin) actions.push("trail");
  } else {
    actions.push("waypoint");
  }
  actions.push("centre", "share");
  if (kind === "marker" && viewer.signedIn) actions.push("delete");
  return actions;
}
