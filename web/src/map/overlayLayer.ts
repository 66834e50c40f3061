// Safehouses, deaths, markers, the trail and the waypoint of the floor shown.
import L from "leaflet";
import { worldToMap } from "../lib/coords";
import { escapeHtml, formatDateTime } from "../lib/format";
import type { ShapeName } from "../lib/iconShapes";
import { deathOpacity } from "../lib/deathFade";
import type { Death, HistoryPoint, MapConfig, Marker, Position, Safehouse, SelectionKind, Selectable } from "../lib/types";
import { FlatMarker } from "./flatMarker";
import { badgeIcon } from "./icons";

export interface OverlayInput {
  map: MapConfig;
  floor: number;
  layers: { safehouses: boolean; deaths: boolean; markers: boolean };
  safehouses: Safehouse[];
  deaths: Death[];
  markers: Marker[];
  searching: boolean;
  waypoint: Position | null;
  trail: HistoryPoint[];
  now: number;
  onSelect: (kind: SelectionKind, item: Selectable) => void;
}

const finite = (p: { x: number; y: number; z: number }) => Number.isFinite(p.x) && Number.isFinite(p.y) && Number.isFinite(p.z);

/** Clears the overlay group and draws safehouses, deaths, markers, trail and waypoint of this floor. */
export function drawOverlays(group: L.LayerGroup, input: OverlayInput): void {
  group.clearLayers();
  const onFloor = <T extends { x: number; y: number; z: number }>(items: T[]) =>
    items.filter((item) => item.z === input.floor && finite(item));
  const at = (p: { x: number; y: number; z?: number }): L.LatLngTuple => {
    const point = worldToMap(p, input.map);
    return [point.lat, point.lng];
  };
  const badge = (p: { x: number; y: number; z: number }, colour: string, shape: ShapeName, text: string, select: () => void) => {
    const marker = new FlatMarker(at(p), { icon: badgeIcon(colour, { shape }, { highlight: input.searching }), label: text });
    marker.bindTooltip(escapeHtml(text), { direction: "top", offset: [0, -13] });
    marker.on("click", select);
    group.addLayer(marker);
    return marker;
  };

  if (input.layers.safehouses) {
    for (const house of onFloor(input.safehouses)) {
      const { x, y, z, width, height } = house;
      const outline = L.polygon(
        [at({ x, y, z }), at({ x: x + width, y, z }), at({ x: x + width, y: y + height, z }), at({ x, y: y + height, z })],
        { color: "#96aa7b", weight: 1, dashArray: "5 4", fillOpacity: 0.19 },
      );
      outline.on("click", () => input.onSelect("safehouse", house));
      group.addLayer(outline);
      badge(house, "#a5b78c", "lock", house.name, () => input.onSelect("safehouse", house));
    }
  }
  if (input.layers.deaths) {
    for (const death of onFloor(input.deaths)) {
      const marker = badge(death, "#ba796b", "skull", `${death.username} · ${formatDateTime(death.timestamp)}`, () =>
        input.onSelect("death", death),
      );
      marker.setOpacity(deathOpacity(death.timestamp, input.now));
    }
  }
  if (input.layers.markers) {
    for (const marker of onFloor(input.markers)) {
      badge(marker, "#c7b27e", "flag", marker.title, () => input.onSelect("marker", marker));
    }
  }
  const trail = onFloor(input.trail);
  if (input.trail.length > 1 && trail.length > 0) {
    group.addLayer(
      L.polyline(trail.map(at), { color: "#c9ba83", weight: 2, opacity: 0.8, dashArray: "5 5", smoothFactor: 2, interactive: false }),
    );
  }
  if (input.waypoint !== null && input.waypoint.z === input.floor && finite(input.waypoint)) {
    group.addLayer(
      L.circleMarker(at(input.waypoint), { radius: 13, color: "#dfaa72", weight: 2, fillOpacity: 0.12, dashArray: "4 4", interactive: false }),
    );
  }
}
