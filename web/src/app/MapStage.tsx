// The controls laid over the map: world pills, map tools, compass, follow and waypoint banners, the bottom line.
import { ChevronDown, ChevronUp, Eye, Flag, LocateFixed, MapPin, Minus, Navigation2, Plus, RotateCcw, X } from "lucide-react";
import { formatCoordinates } from "../lib/format";
import { demoPill, floorTool, mapCredit, stepFloor } from "../lib/shellTexts";
import type { MapConfig, Position, World } from "../lib/types";

export function WorldPills({ world }: { world: World }) {
  const demo = demoPill(world.server, world.map);
  return (
    <div className="pills">
      <div className="pill">
        <span className={`status-dot${world.server.online ? "" : " dim"}`} aria-hidden="true" />
        <span>{world.server.worldName || "Knox Country"}</span>
        <span className="divider" aria-hidden="true" />
        <span>BUILD {world.server.build}</span>
      </div>
      {demo !== null && (
        <div className="pill demo-pill">
          <Eye size={13} aria-hidden="true" />
          <span>{demo.title}</span>
          <span className="pill-second">{demo.detail}</span>
        </div>
      )}
    </div>
  );
}

interface MapToolsProps {
  floor: number;
  onZoomIn: () => void;
  onZoomOut: () => void;
  onReset: () => void;
  onFloor: (floor: number) => void;
  onCreateMarker: () => void;
}

export function MapTools(props: MapToolsProps) {
  const tool = (label: string, icon: React.ReactNode, onClick: () => void, disabled = false, tip = label) => (
    <button type="button" className="tool" aria-label={label} title={tip} onClick={onClick} disabled={disabled}>
      {icon}
    </button>
  );
  const floor = floorTool(props.floor);
  return (
    <div className="map-tools">
      {tool("Zoom in", <Plus size={16} />, props.onZoomIn)}
      {tool("Zoom out", <Minus size={16} />, props.onZoomOut)}
      {tool("Reset map view", <RotateCcw size={15} />, props.onReset)}
      <div className="floor-tool">
        {tool("Floor up", <ChevronUp size={16} />, () => props.onFloor(stepFloor(props.floor, 1)), !floor.up)}
        <span className="floor-value">{floor.label}</span>
        {tool("Floor down", <ChevronDown size={16} />, () => props.onFloor(stepFloor(props.floor, -1)), !floor.down)}
      </div>
      {tool("Create marker", <MapPin size={15} />, props.onCreateMarker, false, "Create marker at map centre")}
    </div>
  );
}

export function CompassRose() {
  return (
    <div className="compass" aria-hidden="true">
      <Navigation2 size={20} className="compass-needle" />
      <span>N</span>
    </div>
  );
}

export function FollowBanner({ name, onStop }: { name: string; onStop: () => void }) {
  return (
    <button type="button" className="banner follow-banner" onClick={onStop}>
      <LocateFixed size={14} aria-hidden="true" />
      <span>Following</span>
      <strong>{name}</strong>
      <X size={14} aria-hidden="true" />
    </button>
  );
}

export function WaypointBanner({ waypoint, onClear }: { waypoint: Position; onClear: () => void }) {
  return (
    <div className="banner waypoint-banner">
      <Flag size={14} aria-hidden="true" />
      <span>Waypoint {formatCoordinates(waypoint)}</span>
      <button type="button" className="icon-button" aria-label="Clear waypoint" onClick={onClear}>
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}

export function BottomLine({ pointer, floor, map }: { pointer: Position; floor: number; map: MapConfig }) {
  return (
    <div className="bottom-line">
      <div className="readout">
        <span>X {Math.round(pointer.x)}</span>
        <span>Y {Math.round(pointer.y)}</span>
        <span>Z {floor}</span>
      </div>
      <div className="legend">
        <span className="legend-item survivor">Survivor</span>
        <span className="legend-item poi">Point of interest</span>
        <span className="legend-item death">Death</span>
      </div>
      <div className="credit">{mapCredit(map)}</div>
    </div>
  );
}
