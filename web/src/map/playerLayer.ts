import L from "leaflet";
import { worldToMap } from "../lib/coords";
import type { MapConfig, Player } from "../lib/types";
import { playerIcon } from "./icons";
import { reducedMotion } from "./motion";

interface Tracked {
  marker: L.Marker;
  record: Player;
}

/**
 * Player markers kept per player id across updates, so that a moving player glides to its new
 * position instead of being drawn afresh.
 */
export class PlayerLayer {
  private readonly tracked = new Map<string, Tracked>();

  constructor(
    private readonly leaflet: L.Map,
    private readonly onSelect: (player: Player) => void,
  ) {
    // A glide running while the map zooms would drag the markers behind the zoom animation.
    leaflet.on("zoomstart", () => {
      for (const { marker } of this.tracked.values()) marker.getElement()?.classList.remove("glide");
    });
  }

  update(players: Player[], map: MapConfig, floor: number, visible: boolean, followed: string | null): void {
    const shown = new Set<string>();
    if (visible) {
      for (const player of players) {
        if (player.z !== floor || !Number.isFinite(player.x) || !Number.isFinite(player.y)) continue;
        shown.add(player.id);
        const position = worldToMap(player, map);
        const latLng = L.latLng(position.lat, position.lng);
        let entry = this.tracked.get(player.id);
        if (entry === undefined) {
          const marker = L.marker(latLng, { icon: playerIcon(), zIndexOffset: 1000, keyboard: false });
          entry = { marker, record: player };
          const current = entry;
          marker.on("click", () => this.onSelect(current.record));
          this.tracked.set(player.id, entry);
          marker.addTo(this.leaflet);
        } else {
          entry.record = player;
          if (!entry.marker.getLatLng().equals(latLng)) {
            entry.marker.getElement()?.classList.add("glide");
            entry.marker.setLatLng(latLng);
          }
        }
        refreshText(entry.marker, player);
        if (player.id === followed) this.leaflet.panTo(latLng, { animate: !reducedMotion(), duration: 1 });
      }
    }
    for (const [id, entry] of this.tracked) {
      if (shown.has(id)) continue;
      entry.marker.remove();
      this.tracked.delete(id);
    }
  }

  clear(): void {
    for (const { marker } of this.tracked.values()) marker.remove();
    this.tracked.clear();
  }
}

/** Text nodes only: names come from the game and are never read as markup. */
function refreshText(marker: L.Marker, player: Player): void {
  const element = marker.getElement();
  if (element === undefined) return;
  const dot = element.querySelector(".survivor-dot");
  const name = element.querySelector(".survivor-name");
  if (dot !== null) dot.textContent = player.vehicle ? "▰" : "";
  if (name !== null) name.textContent = player.approximate ? `${player.username} ≈` : player.username;
}
