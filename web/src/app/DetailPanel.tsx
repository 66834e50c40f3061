import type { ReactNode } from "react";
import { Copy, Crosshair, Skull, X } from "lucide-react";
import { formatCoordinates, formatDateTime, formatTime, sessionDuration } from "../lib/format";
import type { Death, Marker, Player, POI, Safehouse, Selection } from "../lib/types";

export interface DetailActions {
  onClose: () => void;
  onCopyCoordinates: (text: string) => void;
  onFollow: (player: Player) => void;
  onWaypoint: () => void;
  onTrail: (player: Player) => void;
  onCentre: () => void;
  onShare: () => void;
  onDelete: (marker: Marker) => void;
}

interface DetailPanelProps extends DetailActions {
  selection: Selection;
  followed: string | null;
  signedIn: boolean;
  admin: boolean;
  /** The likely-loot section of a POI. */
  poiBody: (poi: POI) => ReactNode;
}

function Pair({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="pair">
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}

export function DetailPanel(props: DetailPanelProps) {
  const { selection } = props;
  const heading = headingOf(selection);
  const coordinates = formatCoordinates(selection.data);
  return (
    <aside className="detail-panel" aria-label={heading.title}>
      <div className="detail-art">
        <span className="detail-tag">{heading.tag}</span>
        <button type="button" className="icon-button detail-close" aria-label="Close details" onClick={props.onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <div className="detail-body">
        <p className="eyebrow">{heading.eyebrow}</p>
        <h2 className="detail-title">{heading.title}</h2>
        <div className="detail-coordinates">
          <Crosshair size={14} aria-hidden="true" />
          <span>{coordinates}</span>
          <button type="button" className="icon-button" aria-label="Copy coordinates" title="Copy coordinates" onClick={() => props.onCopyCoordinates(coordinates)}>
            <Copy size={13} aria-hidden="true" />
          </button>
        </div>
        {body(props)}
        <div className="detail-actions">
          {selection.kind === "player" ? (
            <button type="button" className="button primary" onClick={() => props.onFollow(selection.data as Player)}>
              {props.followed === selection.data.id ? "Stop following" : "Follow survivor"}
            </button>
          ) : (
            <button type="button" className="button primary" onClick={props.onWaypoint}>
              Set waypoint
            </button>
          )}
          {selection.kind === "player" && props.admin && (
            <button type="button" className="button" onClick={() => props.onTrail(selection.data as Player)}>
              Toggle recent movement trail
            </button>
          )}
          <button type="button" className="button" onClick={props.onCentre}>
            Centre
          </button>
          <button type="button" className="button" onClick={props.onShare}>
            Share
          </button>
          {selection.kind === "marker" && props.signedIn && (
            <button type="button" className="button danger" onClick={() => props.onDelete(selection.data as Marker)}>
              Delete
            </button>
          )}
        </div>
      </div>
    </aside>
  );
}

function headingOf({ kind, data }: Selection): { tag: string; eyebrow: string; title: string } {
  switch (kind) {
    case "poi": {
      const poi = data as POI;
      return { tag: poi.category, eyebrow: poi.subtype, title: poi.name };
    }
    case "player": {
      const player = data as Player;
      return { tag: "SURVIVOR SIGNAL", eyebrow: player.alive ? "ONLINE SURVIVOR" : "DECEASED", title: player.username };
    }
    case "death":
      return { tag: "LAST KNOWN LOCATION", eyebrow: "DEATH", title: (data as Death).username };
    case "safehouse":
      return { tag: "SECURE PERIMETER", eyebrow: "SAFEHOUSE", title: (data as Safehouse).name };
    case "marker":
      return { tag: "FIELD INTELLIGENCE", eyebrow: "MARKER", title: (data as Marker).title };
  }
}

function body(props: DetailPanelProps): ReactNode {
  const { kind, data } = props.selection;
  switch (kind) {
    case "poi":
      return props.poiBody(data as POI);
    case "player": {
      const player = data as Player;
      const movement = player.vehicle ? player.vehicleType || "In vehicle" : "On foot";
      return (
        <>
          <p className="eyebrow">SURVIVOR INTELLIGENCE</p>
          <dl className="pairs">
            <Pair label="Status" value={player.alive ? "Alive" : "Dead"} />
            <Pair label="Faction" value={player.faction || "Unaffiliated"} />
            <Pair label="Session" value={sessionDuration(player.sessionStart, Date.now())} />
            <Pair label="Movement" value={movement} />
            {typeof player.health === "number" && <Pair label="Health" value={`${Math.round(player.health)}%`} />}
            <Pair label="Last signal" value={formatTime(player.updatedAt)} />
            {props.admin && <Pair label="Identifier" value={player.id} />}
          </dl>
          {player.approximate && <p className="note">This is an approximate position, protected by server privacy settings.</p>}
        </>
      );
    }
    case "death": {
      const death = data as Death;
      return (
        <>
          <div className="warning">
            <Skull size={15} aria-hidden="true" />
            A survivor's story ended here.
          </div>
          <dl className="pairs">
            <Pair label="Reported" value={formatDateTime(death.timestamp)} />
            <Pair label="Cause" value={death.cause || "Unknown"} />
          </dl>
        </>
      );
    }
    case "safehouse": {
      const house = data as Safehouse;
      return (
        <>
          <p className="eyebrow">SAFEHOUSE INTELLIGENCE</p>
          <dl className="pairs">
            <Pair label="Owner" value={house.owner} />
            <Pair label="Faction" value={house.faction || "Unaffiliated"} />
            <Pair label="Bounds" value={`${house.width} × ${house.height} tiles`} />
            <Pair label="Members" value={house.members?.length ? house.members.join(", ") : "Restricted"} />
          </dl>
        </>
      );
    }
    case "marker": {
      const marker = data as Marker;
      return (
        <>
          <p className="detail-description">{marker.description || "No additional field notes."}</p>
          <dl className="pairs">
            <Pair label="Type" value={marker.type} />
            <Pair label="Visibility" value={marker.visibility} />
          </dl>
        </>
      );
    }
  }
}
