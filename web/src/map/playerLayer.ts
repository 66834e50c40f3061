// Survivors drawn on one canvas: each kept per player id, gliding from one reported position to
// the next in a single animation loop, clicked and hovered through a hit test of the drawn dots.
import L from "leaflet";
import { worldToMap } from "../lib/coords";
import type { MapConfig, Player } from "../lib/types";
import { CanvasLayer } from "./canvasLayer";
import { placeDots } from "./dotPlacing";
import { hitTest } from "./hitTest";
import { needsRepaint } from "./repaint";
import { SnapshotPace, gliding, reducedMotion, resting, retarget, type Glide } from "./motion";
import { labelPicture } from "./survivorLabels";

interface Wanted {
  players: readonly Player[];
  map: MapConfig;
  floor: number;
  visible: boolean;
  followed: string | null;
}

interface Tracked {
  record: Player;
  glide: Glide;
  name: string;
}

/** What the canvas shows, for the page's own tests: names and their centres in page pixels. */
export interface DrawnSurvivor {
  name: string;
  vehicle: boolean;
  x: number;
  y: number;
}

const RADIUS = 9;
/** Half of the smallest target a pointer or a finger is given. */
const HIT_RADIUS = 12;
const LIVE = "#8fb47a";
/** How long the loop rests when no survivor had moved half a pixel: slow walkers move in steps this far apart at most. */
const UNMOVED_PAUSE_MS = 50;

/** The text of a survivor's tag: the name, and " ≈" after it for an approximate position. */
export const survivorName = (player: Pick<Player, "username" | "approximate">): string =>
  player.approximate ? `${player.username} ≈` : player.username;

/** The pane above every marker that holds the survivors' canvas; it takes no pointer events itself. */
function survivorsPane(leaflet: L.Map): string {
  if (leaflet.getPane("survivors") === undefined) leaflet.createPane("survivors");
  return "survivors";
}

export class PlayerLayer extends CanvasLayer {
  private readonly tracked = new Map<string, Tracked>();
  private readonly pace = new SnapshotPace();
  private lastList: readonly Player[] | null = null;
  private wanted: Wanted | null = null;
  /** The followed survivor that the view was last moved to. */
  private panned: string | null = null;
  private selected: string | null = null;
  private hovered: string | null = null;
  private frame = 0;
  private pause: ReturnType<typeof setTimeout> | undefined;
  /** Canvas positions of the dots of the last drawing, in its order, and whose they are. */
  private drawnAt = new Float64Array(0);
  private drawnIds: string[] = [];
  /** Positions of the frame being looked at, before they are painted. */
  private nextAt = new Float64Array(0);
  /** Something besides the positions changed since the last painting. */
  private stale = true;
  private readonly container: HTMLElement;
  private readonly unlisten: () => void;

  constructor(
    private readonly leaflet: L.Map,
    private readonly onSelect: (player: Player) => void,
  ) {
    super("survivor-layer", survivorsPane(leaflet));
    this.container = leaflet.getContainer();
    this.unlisten = this.listen();
    Object.defineProperty(this.canvas, "survivors", { value: () => this.drawnSurvivors() });
    this.addTo(leaflet);
  }

  /**
   * Takes the latest players; they are applied at the next frame, once however many updates came
   * meanwhile (a snapshot may reach the page as many feed messages).
   */
  update(players: readonly Player[], map: MapConfig, floor: number, visible: boolean, followed: string | null): void {
    this.wanted = { players, map, floor, visible, followed };
    this.redraw(false);
  }

  private apply({ players, map, floor, visible, followed }: Wanted, now: number): void {
    if (players !== this.lastList) {
      this.pace.note(now);
      this.lastList = players;
    }
    const duration = reducedMotion() ? 0 : this.pace.interval;
    const shown = new Set<string>();
    let changed = false;
    if (visible) {
      for (const player of players) {
        if (player.z !== floor || !Number.isFinite(player.x) || !Number.isFinite(player.y)) continue;
        shown.add(player.id);
        const { lat, lng } = worldToMap(player, map);
        const entry = this.tracked.get(player.id);
        const name = survivorName(player);
        let moved = true;
        if (entry === undefined) this.tracked.set(player.id, { record: player, glide: resting(lat, lng), name });
        else {
          // A new name or vehicle mark paints again; a move is painted once it shows.
          if (entry.name !== name || entry.record.vehicle !== player.vehicle) changed = true;
          const glide = retarget(entry.glide, lat, lng, now, duration);
          moved = glide !== entry.glide;
          entry.record = player;
          entry.glide = glide;
          entry.name = name;
        }
        if (player.id === followed && (moved || this.panned !== followed)) this.leaflet.panTo([lat, lng], { animate: !reducedMotion(), duration: 1 });
      }
    }
    for (const id of this.tracked.keys()) if (!shown.has(id)) this.tracked.delete(id);
    this.panned = followed !== null && shown.has(followed) ? followed : null;
    if (changed) this.stale = true;
  }

  /** The survivor marked as chosen, with a ring that moves with it. */
  select(id: string | null): void {
    if (this.selected === id) return;
    this.selected = id;
    this.redraw();
  }

  clear(): void {
    cancelAnimationFrame(this.frame);
    clearTimeout(this.pause);
    this.frame = 0;
    this.tracked.clear();
    this.unlisten();
    this.remove();
  }

  /**
   * Looks at the next frame and paints when something visible changed (a change of the set, a
   * name, the selection or the hover paints at once). While a survivor glides it looks again at
   * the frame after a painting, or after a pause when nothing had moved far enough to show: a
   * frame asked for costs the page a whole rendering update even when nothing is painted.
   */
  private redraw(changed = true): void {
    if (changed) this.stale = true;
    if (this.frame !== 0) return;
    clearTimeout(this.pause);
    this.frame = requestAnimationFrame((now) => {
      this.frame = 0;
      if (this.wanted !== null) {
        this.apply(this.wanted, now);
        this.wanted = null;
      }
      if (this.zooming || this._map === undefined) return;
      const painted = this.drawAt(now);
      for (const entry of this.tracked.values()) {
        if (!gliding(entry.glide, now)) continue;
        if (painted) this.redraw(false);
        else this.pause = setTimeout(() => this.redraw(false), UNMOVED_PAUSE_MS);
        break;
      }
    });
  }

  /** After a move or zoom of the map: paints now, and the glides under way go on. */
  protected draw(): void {
    this.stale = true;
    this.drawAt(performance.now());
    this.redraw(false);
  }

  /** Paints the survivors where they are at the time, unless nothing visible changed; says whether it painted. */
  private drawAt(now: number): boolean {
    const { context } = this;
    const { width, height } = this.placing;
    if (this.nextAt.length < 2 * this.tracked.size) this.nextAt = new Float64Array(4 * this.tracked.size);
    const at = this.nextAt;
    const ids = placeDots(this.tracked, now, this.placing, at);
    if (!this.stale && !needsRepaint(this.drawnAt, this.drawnIds, at, ids, 0.5)) return false;
    this.stale = false;
    [this.drawnAt, this.nextAt] = [at, this.drawnAt];
    this.drawnIds = ids;
    context.clearRect(0, 0, width, height);

    // Halo, dot and vehicle mark for all first, then the tags, so that no dot covers a name.
    context.fillStyle = `${LIVE}55`;
    context.beginPath();
    for (let i = 0; i < ids.length; i++) {
      context.moveTo(at[2 * i] + RADIUS + 3, at[2 * i + 1]);
      context.arc(at[2 * i], at[2 * i + 1], RADIUS + 3, 0, 2 * Math.PI);
    }
    context.fill();
    context.fillStyle = LIVE;
    context.strokeStyle = "#0f120f";
    context.lineWidth = 2;
    context.beginPath();
    for (let i = 0; i < ids.length; i++) {
      context.moveTo(at[2 * i] + RADIUS - 1, at[2 * i + 1]);
      context.arc(at[2 * i], at[2 * i + 1], RADIUS - 1, 0, 2 * Math.PI);
    }
    context.fill();
    context.stroke();
    context.fillStyle = "#0f120f";
    for (let i = 0; i < ids.length; i++) {
      if (this.tracked.get(ids[i])!.record.vehicle) context.fillRect(at[2 * i] - 4, at[2 * i + 1] - 2.5, 8, 5);
    }
    const namesShown = !this.container.classList.contains("zoomed-out");
    for (let i = 0; i < ids.length; i++) {
      if (!namesShown && ids[i] !== this.hovered) continue;
      const label = labelPicture(this.tracked.get(ids[i])!.name);
      context.drawImage(label.picture, Math.round(at[2 * i] - label.width / 2), Math.round(at[2 * i + 1] + 12), label.width, label.height);
    }
    const chosen = this.selected === null ? -1 : ids.indexOf(this.selected);
    if (chosen >= 0) {
      context.strokeStyle = "#f2d08f";
      context.lineWidth = 3;
      context.beginPath();
      context.arc(at[2 * chosen], at[2 * chosen + 1], RADIUS + 6, 0, 2 * Math.PI);
      context.stroke();
    }
    return true;
  }

  /** The survivor under a point of the page, the one on top when several are. */
  private survivorAt(clientX: number, clientY: number): Tracked | null {
    const box = this.container.getBoundingClientRect();
    const point = this.fromContainer(L.point(clientX - box.left, clientY - box.top));
    const index = hitTest(this.drawnAt, this.drawnIds.length, point.x, point.y, HIT_RADIUS);
    return index < 0 ? null : (this.tracked.get(this.drawnIds[index]) ?? null);
  }

  /**
   * Clicks and hovers over the map, looked at before its markers see them: a survivor is drawn
   * above every marker and so takes a click on the spot before one beneath it. A press that
   * moved (a drag of the map) is no click; popups and the map's own controls keep theirs.
   */
  private listen(): () => void {
    let pressedAt: { x: number; y: number } | null = null;
    let hoverFrame = 0;
    let pointer = { x: 0, y: 0 };
    const own = (target: EventTarget | null) => target instanceof Element && target.closest(".leaflet-popup, .leaflet-control") === null;
    const press = (event: PointerEvent) => (pressedAt = { x: event.clientX, y: event.clientY });
    const click = (event: MouseEvent) => {
      // A click from the keyboard (Enter on a focused place) is the place's.
      if (event.detail === 0 || !own(event.target)) return;
      if (pressedAt !== null && Math.hypot(event.clientX - pressedAt.x, event.clientY - pressedAt.y) > 5) return;
      const hit = this.survivorAt(event.clientX, event.clientY);
      if (hit === null) return;
      event.stopPropagation();
      event.preventDefault();
      this.onSelect(hit.record);
    };
    const move = (event: PointerEvent) => {
      pointer = { x: event.clientX, y: event.clientY };
      if (hoverFrame !== 0) return;
      hoverFrame = requestAnimationFrame(() => {
        hoverFrame = 0;
        const hit = own(document.elementFromPoint(pointer.x, pointer.y)) ? this.survivorAt(pointer.x, pointer.y) : null;
        const id = hit?.record.id ?? null;
        this.container.classList.toggle("over-survivor", id !== null);
        if (id !== this.hovered) {
          this.hovered = id;
          if (this.container.classList.contains("zoomed-out")) this.redraw();
        }
      });
    };
    this.container.addEventListener("pointerdown", press, true);
    this.container.addEventListener("click", click, true);
    this.container.addEventListener("pointermove", move, { passive: true });
    return () => {
      cancelAnimationFrame(hoverFrame);
      this.container.removeEventListener("pointerdown", press, true);
      this.container.removeEventListener("click", click, true);
      this.container.removeEventListener("pointermove", move);
    };
  }

  private drawnSurvivors(): DrawnSurvivor[] {
    const box = this.canvas.getBoundingClientRect();
    return this.drawnIds.map((id, i) => {
      const { record, name } = this.tracked.get(id)!;
      return { name, vehicle: record.vehicle === true, x: box.left + this.drawnAt[2 * i], y: box.top + this.drawnAt[2 * i + 1] };
    });
  }
}
