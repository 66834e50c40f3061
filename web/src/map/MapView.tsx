// The Leaflet map and every layer drawn on it.
import { useEffect, useMemo, useRef, useState } from "react";
import L from "leaflet";
import "leaflet/dist/leaflet.css";
import "./map.css";
import { runSliced, timed } from "../lib/cooperative";
import { mapToWorld, worldToMap } from "../lib/coords";
import { displayedFloors, floorTemplate, tileLayerPlan } from "../lib/tileLayers";
import { isZoomedOut, zoomLimits } from "../lib/zoom";
import { projectPois } from "../lib/poiPlan";
import { matchTest, type MatchedPois } from "../lib/search/results";
import { demoTerrain } from "../lib/terrain";
import type { HistoryPoint, MapConfig, POI, Position, Selection, SelectionKind, Selectable, World } from "../lib/types";
import { MapKeyboard } from "./mapKeyboard";
import { drawOverlays } from "./overlayLayer";
import { PlayerLayer } from "./playerLayer";
import { drawPois } from "./poiLayer";
import { reducedMotion } from "./motion";
import { drawSelection } from "./selectionMark";
import { FloorTileLayer } from "./tiles";
import { drawTowns } from "./townLayer";

export interface Layers {
  players: boolean;
  safehouses: boolean;
  deaths: boolean;
  markers: boolean;
  towns: boolean;
  buildingNames: boolean;
}

/** A position to fly to; a new object flies again even to the same place. */
export interface Focus extends Position {
  /** Zoom to end at; the larger of the current and the default zoom when absent. */
  zoom?: number;
}

export interface MapViewReport {
  centre: Position;
  bounds: { south: number; north: number; west: number; east: number };
}

export interface MapViewProps {
  world: World;
  floor: number;
  categories: ReadonlySet<string>;
  layers: Layers;
  searchText: string;
  /** The POIs a search or the visible-area restriction keeps; none: every POI. */
  matched: MatchedPois | null;
  focus: Focus | null;
  followed: string | null;
  waypoint: Position | null;
  trail: HistoryPoint[];
  /** The chosen item, marked on the map; none: nothing chosen. */
  selected?: Selection | null;
  onSelect: (kind: SelectionKind, item: Selectable) => void;
  onPointer: (position: Position) => void;
  onView: (view: MapViewReport) => void;
  onReady: (map: L.Map | null) => void;
}

interface Built {
  leaflet: L.Map;
  overlays: L.LayerGroup;
  pois: L.LayerGroup;
  towns: L.LayerGroup;
  selection: L.LayerGroup;
  players: PlayerLayer;
  keyboard: MapKeyboard;
  floor: number;
  /** Redraws the POIs and town names for the current view and props. */
  redraw: () => void;
  /** Stops a POI redraw still under way. */
  stopRedraw: () => void;
}

const toLatLng = (p: { x: number; y: number; z?: number }, map: MapConfig): L.LatLngTuple => {
  const point = worldToMap(p, map);
  return [point.lat, point.lng];
};

export function MapView(props: MapViewProps) {
  const element = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;
  const [built, setBuilt] = useState<Built | null>(null);
  const map = props.world.map;

  // Positions once per POI list; the filter alone changes with the floor, categories and search.
  const projected = useMemo(() => projectPois(props.world.pois, map), [props.world.pois, map]);
  const matches = useMemo(() => matchTest(props.matched, props.world.pois), [props.matched, props.world.pois]);
  const shows = useMemo(() => {
    const floors = new Set(displayedFloors(map, props.floor));
    const { categories } = props;
    return (poi: POI, index: number) => floors.has(poi.z) && categories.has(poi.category) && (matches === null || matches(poi, index));
  }, [map, props.floor, props.categories, matches]);
  const projectedRef = useRef(projected);
  projectedRef.current = projected;
  const showsRef = useRef(shows);
  showsRef.current = shows;

  // The map itself: rebuilt only when the map configuration object changes.
  useEffect(() => {
    const container = element.current!;
    const limits = zoomLimits(map);
    const floor = latest.current.floor;
    const leaflet = L.map(container, {
      crs: L.CRS.Simple,
      zoomControl: false,
      attributionControl: false,
      minZoom: limits.minZoom,
      maxZoom: limits.maxZoom,
      // Any zoom between the steps, so that a trackpad zooms smoothly; buttons and keys step by one.
      zoomSnap: 0,
      zoomDelta: 1,
      zoomAnimation: !reducedMotion(),
      fadeAnimation: !reducedMotion(),
      markerZoomAnimation: !reducedMotion(),
    });
    const overlays = L.layerGroup().addTo(leaflet);
    const pois = L.layerGroup().addTo(leaflet);
    const towns = L.layerGroup().addTo(leaflet);
    const selection = L.layerGroup().addTo(leaflet);
    const state: Built = {
      leaflet,
      overlays,
      pois,
      towns,
      selection,
      players: new PlayerLayer(leaflet, (player) => latest.current.onSelect("player", player)),
      keyboard: new MapKeyboard(leaflet),
      floor,
      redraw: () => {},
      stopRedraw: () => {},
    };
    leaflet.setView(toLatLng({ x: map.centerX, y: map.centerY, z: floor }, map), limits.defaultZoom);

    if (!map.tileUrl) {
      leaflet.createPane("terrain").style.zIndex = "150";
      const corner1 = toLatLng({ x: map.centerX - 900, y: map.centerY - 650 }, map);
      const corner2 = toLatLng({ x: map.centerX + 900, y: map.centerY + 650 }, map);
      const picture = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(demoTerrain())}`;
      L.imageOverlay(picture, L.latLngBounds(corner1, corner2), { interactive: false, opacity: 1, pane: "terrain" }).addTo(leaflet);
    }

    let lastPointer = 0;
    leaflet.on("mousemove", (event: L.LeafletMouseEvent) => {
      if (event.originalEvent.buttons !== 0) return;
      const now = performance.now();
      if (now - lastPointer < 100) return;
      lastPointer = now;
      const current = latest.current;
      const position = mapToWorld(event.latlng, map, current.floor);
      current.onPointer({ ...position, z: current.floor });
    });

    const markZoom = () => container.classList.toggle("zoomed-out", isZoomedOut(leaflet.getZoom(), limits.defaultZoom));
    const report = () => {
      const current = latest.current;
      const centre = mapToWorld(leaflet.getCenter(), map, current.floor);
      const bounds = leaflet.getBounds();
      current.onView({
        centre: { ...centre, z: current.floor },
        bounds: { south: bounds.getSouth(), north: bounds.getNorth(), west: bounds.getWest(), east: bounds.getEast() },
      });
    };
    state.redraw = () => {
      const current = latest.current;
      // A newer redraw takes over from one still under way.
      state.stopRedraw();
      const controller = new AbortController();
      state.stopRedraw = () => controller.abort();
      const started = performance.now();
      const work = drawPois(leaflet, pois, {
        map,
        projected: projectedRef.current,
        shows: showsRef.current,
        floor: current.floor,
        townsLayer: current.layers.towns,
        buildingNamesLayer: current.layers.buildingNames,
        searchText: current.searchText,
        onSelect: (poi: POI) => latest.current.onSelect("poi", poi),
      });
      void runSliced(timed(work), controller.signal).then((done) => {
        if (done === null) return;
        state.keyboard.recover();
        // A user-timing entry per completed POI rebuild, for profiling: its script time, the
        // turns it gave the browser left out. Cleared at once so that none pile up.
        performance.measure("poi-layer", { start: started, duration: done.busyMs });
        performance.clearMeasures("poi-layer");
      });
      drawTowns(leaflet, towns, map, current.floor, current.layers.towns);
    };
    leaflet.on("zoomend", markZoom);
    leaflet.on("moveend zoomend resize", report);
    leaflet.on("moveend zoomend", () => state.redraw());
    markZoom();
    latest.current.onReady(leaflet);
    report();

    const watcher = new ResizeObserver(() => leaflet.invalidateSize());
    watcher.observe(container);
    setBuilt(state);
    return () => {
      watcher.disconnect();
      state.stopRedraw();
      state.players.clear();
      state.keyboard.dispose();
      leaflet.remove();
      latest.current.onReady(null);
      setBuilt(null);
    };
  }, [map]);

  // Changing floor keeps the same game position in the middle of the view.
  useEffect(() => {
    if (built === null || built.floor === props.floor) return;
    const { leaflet } = built;
    const centre = mapToWorld(leaflet.getCenter(), map, built.floor);
    built.floor = props.floor;
    leaflet.stop();
    const target = leaflet.latLngToContainerPoint(toLatLng({ ...centre, z: props.floor }, map));
    const middle = leaflet.latLngToContainerPoint(leaflet.getCenter());
    leaflet.panBy(target.subtract(middle), { animate: false });
  }, [built, props.floor, map]);

  // Tiles of every displayed floor, upper floors drawn over lower ones.
  useEffect(() => {
    if (built === null || !map.tileUrl) return;
    const layers = displayedFloors(map, props.floor).flatMap((floor, index) => {
      const plan = tileLayerPlan(map, floor);
      if (plan === null) return [];
      const layer = new FloorTileLayer(floorTemplate(map.tileUrl!, floor), {
        ...plan,
        bounds: plan.bounds === undefined ? undefined : L.latLngBounds(plan.bounds),
        zIndex: index + 1,
      });
      return [layer.addTo(built.leaflet)];
    });
    return () => {
      for (const layer of layers) layer.remove();
    };
  }, [built, map, props.floor]);

  // POIs and town names follow the data, the floor, the search and the layers. The redraw runs
  // as a task of its own, so that it does not lengthen the one that rendered the new matches;
  // changes that come together are drawn once.
  useEffect(() => {
    if (built === null) return;
    const pending = setTimeout(() => built.redraw(), 0);
    return () => clearTimeout(pending);
  }, [built, projected, shows, props.searchText, props.layers.towns, props.layers.buildingNames]);

  useEffect(() => {
    if (built === null) return;
    drawOverlays(built.overlays, {
      map,
      floor: props.floor,
      layers: props.layers,
      safehouses: props.world.safehouses,
      deaths: props.world.deaths,
      markers: props.world.markers,
      searching: props.searchText.trim() !== "",
      waypoint: props.waypoint,
      trail: props.trail,
      now: Date.now(),
      onSelect: (kind, item) => latest.current.onSelect(kind, item),
    });
  }, [built, map, props.floor, props.layers, props.world.safehouses, props.world.deaths, props.world.markers, props.searchText, props.waypoint, props.trail]);

  useEffect(() => {
    built?.players.update(props.world.players, map, props.floor, props.layers.players, props.followed);
  }, [built, map, props.world.players, props.floor, props.layers.players, props.followed]);

  // The selection is a new object after every update of the world: redrawn only when the chosen
  // item or its place changes.
  const selected = props.selected ?? null;
  const selectedRef = useRef(selected);
  selectedRef.current = selected;
  const [kind, id, x, y, z] = selected === null ? [] : [selected.kind, selected.data.id, selected.data.x, selected.data.y, selected.data.z];
  useEffect(() => {
    if (built === null) return;
    built.players.select(kind === "player" ? (id ?? null) : null);
    drawSelection(built.selection, selectedRef.current, map, props.floor);
  }, [built, map, props.floor, kind, id, x, y, z]);

  const flown = useRef<Focus | null>(null);
  useEffect(() => {
    if (built === null || props.focus === null || flown.current === props.focus) return;
    flown.current = props.focus;
    const { leaflet } = built;
    const zoom = props.focus.zoom ?? Math.max(leaflet.getZoom(), zoomLimits(map).defaultZoom);
    if (reducedMotion()) leaflet.setView(toLatLng(props.focus, map), zoom, { animate: false });
    else leaflet.flyTo(toLatLng(props.focus, map), zoom, { duration: 0.7 });
  }, [built, props.focus, map]);

  return <div ref={element} className="world-map" role="region" aria-label="Interactive world map" />;
}
