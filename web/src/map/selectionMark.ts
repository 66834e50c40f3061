// The ring around the chosen place on the map (a survivor's ring is drawn with the survivors).
import L from "leaflet";
import { worldToMap } from "../lib/coords";
import { displayedFloors } from "../lib/tileLayers";
import type { MapConfig, Selection } from "../lib/types";

/** Draws the ring of the selection into the group, or nothing for a survivor, an unplaced item or another floor. */
export function drawSelection(group: L.LayerGroup, selection: Selection | null, map: MapConfig, floor: number): void {
  group.clearLayers();
  if (selection === null || selection.kind === "player") return;
  const { x, y, z } = selection.data;
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  const floors = selection.kind === "poi" ? displayedFloors(map, floor) : [floor];
  if (!floors.includes(z)) return;
  const point = worldToMap({ x, y, z }, map);
  group.addLayer(
    L.circleMarker([point.lat, point.lng], { radius: 20, color: "#f2d08f", weight: 3, fill: false, interactive: false, className: "selection-ring" }),
  );
}
