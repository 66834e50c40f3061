// The side panel: its Explore and Survivors tabs and the map key.
import { Car, Shield, X } from "lucide-react";
import { factionsHiddenFrom, playerFaction } from "../lib/details";
import { initials, sessionDuration } from "../lib/format";
import { legendRows } from "../lib/legend";
import { CATEGORIES } from "../lib/places";
import { playersNamed } from "../lib/search/players";
import type { Player, World } from "../lib/types";
import type { Layers } from "../map/MapView";

export type ExplorerTab = "explore" | "players" | "layers";

interface ExplorerProps {
  world: World;
  tab: ExplorerTab;
  onTab: (tab: ExplorerTab) => void;
  onClose: () => void;
  searchText: string;
  categories: ReadonlySet<string>;
  onToggleCategory: (category: string) => void;
  layers: Layers;
  onToggleLayer: (layer: keyof Layers) => void;
  onSelectPlayer: (player: Player) => void;
  /** The Explore tab's content (locations and search results). */
  explore: React.ReactNode;
}

export function Explorer(props: ExplorerProps) {
  const tabs: [ExplorerTab, string][] = [
    ["explore", "Explore"],
    ["players", `Survivors ${props.world.players.length}`],
    ["layers", "Layers"],
  ];
  return (
    <aside className="explorer">
      <div className="explorer-tabs">
        {/* The close button sits beside the tab list, which may hold nothing but tabs. */}
        <div className="explorer-tablist" role="tablist">
          {tabs.map(([tab, label]) => (
            <button
              key={tab}
              type="button"
              role="tab"
              aria-selected={props.tab === tab}
              className={props.tab === tab ? "active" : ""}
              onClick={() => props.onTab(tab)}
            >
              {label}
            </button>
          ))}
        </div>
        <button type="button" className="icon-button explorer-close" aria-label="Close explorer" onClick={props.onClose}>
          <X size={15} aria-hidden="true" />
        </button>
      </div>
      <div className="explorer-content" id="explorer-content" tabIndex={0} role="region" aria-label="Explorer content">
        {props.tab === "explore" && props.explore}
        {props.tab === "players" && <Survivors {...props} />}
        {props.tab === "layers" && <LayerList {...props} />}
      </div>
    </aside>
  );
}

function Survivors({ world, searchText, onSelectPlayer }: ExplorerProps) {
  const rows = playersNamed(world.players, searchText);
  const now = Date.now();
  const hidden = factionsHiddenFrom(world);
  return (
    <section>
      <p className="eyebrow">CONNECTED TO THE WORLD</p>
      <h2>
        Survivors <span className="count">{world.players.length}</span>
      </h2>
      <p className="muted">Locations follow your server's privacy settings.</p>
      <ul className="survivor-list">
        {rows.map((player) => (
          <li key={player.id}>
            <button type="button" className="survivor-row" onClick={() => onSelectPlayer(player)}>
              <span className="avatar">{initials(player.username)}</span>
              <span className="survivor-text">
                <span className="survivor-row-name">{player.username}</span>
                <span className="muted">
                  {playerFaction(player, hidden)} · {sessionDuration(player.sessionStart, now)}
                </span>
              </span>
              {player.vehicle ? <Car size={15} aria-hidden="true" /> : <span className="status-dot" aria-hidden="true" />}
            </button>
          </li>
        ))}
      </ul>
      {rows.length === 0 && (
        <p className="muted">
          {world.user !== null ? "Waiting for survivors to connect." : "Enter your team code to see everyone’s live position."}
        </p>
      )}
      {world.factions.length > 0 && (
        <div className="factions">
          <p className="eyebrow">
            FACTIONS <span className="count">{world.factions.length}</span>
          </p>
          {world.factions.map((faction) => (
            <div className="faction" key={faction.id}>
              <Shield size={14} aria-hidden="true" />
              <span className="faction-name">{faction.name}</span>
              <span className="muted">{faction.members?.length ? faction.members.join(", ") : "Members restricted"}</span>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}

const layerLabels: [keyof Layers, string][] = [
  ["towns", "Town names"],
  ["buildingNames", "Building names when zoomed in"],
  ["players", "Online survivors"],
  ["safehouses", "Safehouse boundaries"],
  ["deaths", "Recent deaths"],
  ["markers", "Shared markers"],
];

function LayerList({ world, layers, onToggleLayer, categories, onToggleCategory }: ExplorerProps) {
  const legend = legendRows(world.map);
  const check = (key: keyof Layers, label: string) => (
    <label className="check" key={key}>
      <input type="checkbox" checked={layers[key]} onChange={() => onToggleLayer(key)} />
      {label}
    </label>
  );
  return (
    <section>
      <p className="eyebrow">MAKE THE MAP YOURS</p>
      <h2>Map layers</h2>
      <p className="muted">Choose what matters to your next move.</p>
      {legend.length > 0 && (
        <>
          <p className="eyebrow" id="map-key-title">
            MAP KEY
          </p>
          <ul className="map-key" aria-labelledby="map-key-title">
            {legend.map((row) => (
              <li key={row.label}>
                <span className="swatch" style={{ background: row.colour }} aria-hidden="true" />
                {row.label}
              </li>
            ))}
          </ul>
        </>
      )}
      <p className="eyebrow">MAP LABELS</p>
      {layerLabels.slice(0, 2).map(([key, label]) => check(key, label))}
      <p className="eyebrow">SERVER INTELLIGENCE</p>
      {layerLabels.slice(2).map(([key, label]) => check(key, label))}
      <p className="eyebrow">POINTS OF INTEREST</p>
      {CATEGORIES.map((category) => (
        <label className="check" key={category.name}>
          <input type="checkbox" checked={categories.has(category.name)} onChange={() => onToggleCategory(category.name)} />
          <span className="swatch" style={{ background: category.colour }} aria-hidden="true" />
          {category.name}
        </label>
      ))}
      <p className="muted">Heatmaps and foraging overlays will appear when verified world data is available.</p>
    </section>
  );
}
