// The map layers' former import point, left only until web/src/map imports the modules by name.
export { displayedFloors, floorTemplate, tileAddress, tileLayerPlan } from "./tileLayers";
export { isZoomedOut, zoomBands, zoomLimits } from "./zoom";
export { dropOverlaps, townBox, townLabelsActive } from "./labelPlacement";
export { deathOpacity } from "./deathFade";
