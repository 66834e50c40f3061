// The middle of the part of the map that the explorer and the detail panel leave in sight.
import type L from "leaflet";
import { visibleCentre } from "../lib/visibleArea";

export function visibleMapCentre(map: L.Map): L.LatLng {
  const covers = [...document.querySelectorAll(".stage .explorer, .stage .detail-panel")]
    .filter((cover) => cover.checkVisibility())
    .map((cover) => cover.getBoundingClientRect());
  const centre = visibleCentre(map.getContainer().getBoundingClientRect(), covers);
  return map.containerPointToLatLng([centre.x, centre.y]);
}
