import L from "leaflet";
import { escapeHtml } from "../lib/format";

/** A 28-pixel round category badge; the text is a glyph or a count (never data text). */
export function badgeIcon(colour: string, text: string, options: { cluster?: boolean; highlight?: boolean } = {}): L.DivIcon {
  const classes = ["map-poi"];
  if (options.cluster) classes.push("poi-cluster");
  if (options.highlight) classes.push("highlight");
  return L.divIcon({
    className: "poi-icon",
    iconSize: [28, 28],
    iconAnchor: [14, 14],
    html: `<div class="${classes.join(" ")}" style="--poi-colour:${colour}">${escapeHtml(text)}</div>`,
  });
}

/** A 14-pixel building dot with its name beside it when the name has room. */
export function buildingIcon(label: string | null, highlight: boolean): L.DivIcon {
  const name = label === null ? "" : `<div class="building-label">${escapeHtml(label)}</div>`;
  return L.divIcon({
    className: "building-label-icon",
    iconSize: [14, 14],
    iconAnchor: [7, 7],
    html: `<div class="building-dot${highlight ? " highlight" : ""}"></div>${name}`,
  });
}

export function playerIcon(): L.DivIcon {
  return L.divIcon({
    className: "survivor-icon",
    iconSize: [18, 18],
    iconAnchor: [9, 9],
    html: `<div class="survivor-dot"></div><div class="survivor-name"></div>`,
  });
}
