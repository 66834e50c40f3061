// The panel that shows the selected place, survivor, death, safehouse or marker, with its actions.
import { useEffect, useRef, type ReactNode } from "react";
import { Copy, Crosshair, Skull, X } from "lucide-react";
import { detailActions, detailView, type DetailAction } from "../lib/details";
import { formatCoordinates, formatDateTime, formatTime } from "../lib/format";
import type { Marker, Player, POI, Selection } from "../lib/types";
import { useFocusReturn } from "./useFocusReturn";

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
  factionsHidden: boolean;
  /** The likely-loot section of a POI. */
  poiBody: (poi: POI) => ReactNode;
  /** Takes the focus when the panel closes and what opened it is gone (a search result). */
  focusFallback: () => HTMLElement | null;
}

const actionLabels: Record<DetailAction, string> = {
  follow: "Follow survivor",
  unfollow: "Stop following",
  waypoint: "Set waypoint",
  trail: "Toggle recent movement trail",
  centre: "Centre",
  share: "Share",
  delete: "Delete",
};

export function DetailPanel(props: DetailPanelProps) {
  const { selection } = props;
  const view = detailView(selection, {
    admin: props.admin,
    factionsHidden: props.factionsHidden,
    now: Date.now(),
    localTime: formatTime,
    localDateTime: formatDateTime,
  });
  const actions = detailActions(selection.kind, {
    following: props.followed === selection.data.id,
    admin: props.admin,
    signedIn: props.signedIn,
  });
  const coordinates = formatCoordinates(selection.data);
  // Each newly chosen item brings the focus into the panel; closing it gives the focus back.
  const panel = useRef<HTMLElement>(null);
  useEffect(() => panel.current?.focus({ preventScroll: true }), [selection.kind, selection.data.id]);
  useFocusReturn(props.focusFallback);
  const run: Record<DetailAction, () => void> = {
    follow: () => props.onFollow(selection.data as Player),
    unfollow: () => props.onFollow(selection.data as Player),
    waypoint: props.onWaypoint,
    trail: () => props.onTrail(selection.data as Player),
    centre: props.onCentre,
    share: props.onShare,
    delete: () => props.onDelete(selection.data as Marker),
  };
  return (
    <aside className="detail-panel" aria-label={view.title} ref={panel} tabIndex={-1}>
      <div className="detail-art">
        <span className="detail-tag">{view.tag}</span>
        <button type="button" className="icon-button detail-close" aria-label="Close details" onClick={props.onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <div className="detail-body">
        <p className="eyebrow">{view.eyebrow}</p>
        <h2 className="detail-title">{view.title}</h2>
        <div className="detail-coordinates">
          <Crosshair size={14} aria-hidden="true" />
          <span>{coordinates}</span>
          <button
            type="button"
            className="icon-button"
            aria-label="Copy coordinates"
            title="Copy coordinates"
            onClick={() => props.onCopyCoordinates(coordinates)}
          >
            <Copy size={13} aria-hidden="true" />
          </button>
        </div>
        {selection.kind === "poi" && props.poiBody(selection.data as POI)}
        {view.warning !== undefined && (
          <div className="warning">
            <Skull size={15} aria-hidden="true" />
            {view.warning}
          </div>
        )}
        {view.description !== undefined && <p className="detail-description">{view.description}</p>}
        {view.section !== undefined && <p className="eyebrow">{view.section}</p>}
        {view.pairs.length > 0 && (
          <dl className="pairs">
            {view.pairs.map(([label, value]) => (
              <div className="pair" key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
        )}
        {view.note !== undefined && <p className="note">{view.note}</p>}
        <div className="detail-actions">
          {actions.map((action, i) => (
            <button
              key={action}
              type="button"
              className={`button${i === 0 ? " primary" : ""}${action === "delete" ? " danger" : ""}`}
              onClick={run[action]}
            >
              {actionLabels[action]}
            </button>
          ))}
        </div>
      </div>
    </aside>
  );
}
