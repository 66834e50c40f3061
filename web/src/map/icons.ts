// Icons of the map's element markers: POI badges and groups, building dots.
import L from "leaflet";
import type { ShapeName } from "../lib/iconShapes";
import { ensureShapeStyles } from "./shapeStyles";

/**
 * An icon whose content is built as elements rather than parsed from markup: hundreds of them
 * are made at once when the map's matches change, and a drawn one can take new content in place.
 */
export class ContentIcon extends L.DivIcon {
  constructor(
    private readonly content: readonly Node[],
    options: L.DivIconOptions,
  ) {
    super(options);
  }

  override createIcon(oldIcon?: HTMLElement): HTMLElement {
    const element = super.createIcon(oldIcon);
    this.fill(element);
    return element;
  }

  /**
   * Puts this icon's content into a marker's element, leaving the element's own classes alone.
   * Content of the same elements as the marker shows is written into those: a search changes the
   * highlight or count of hundreds of drawn markers, and new elements cost the next frame their
   * style and layout from nothing.
   */
  fill(element: HTMLElement): void {
    const shown = element.children;
    const same = shown.length === this.content.length && this.content.every((node, i) => node instanceof HTMLElement && node.tagName === shown[i].tagName);
    if (!same) {
      element.replaceChildren(...this.content);
      return;
    }
    this.content.forEach((node, i) => {
      const from = node as HTMLElement;
      const to = shown[i] as HTMLElement;
      if (to.className !== from.className) to.className = from.className;
      if (to.style.cssText !== from.style.cssText) to.style.cssText = from.style.cssText;
      writeText(to, from.textContent ?? "");
    });
  }
}

/**
 * A new count or glyph goes into the text node already shown: a new text node would be given a
 * new layout object of its own in the next frame.
 */
function writeText(element: HTMLElement, text: string): void {
  const shown = element.firstChild;
  if (element.childNodes.length === 1 && shown instanceof Text) {
    if (shown.data !== text) shown.data = text;
  } else if (element.textContent !== text) element.textContent = text;
}

function division(className: string, text?: string): HTMLDivElement {
  const element = document.createElement("div");
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

/** What a badge shows: the picture of a category or overlay, or the count of a group. */
export type BadgeMark = { shape: ShapeName } | { count: number };

/** A 28-pixel round badge in the colour, showing a picture or a count. */
export function badgeIcon(colour: string, mark: BadgeMark, options: { highlight?: boolean } = {}): ContentIcon {
  const classes = ["map-poi"];
  if ("count" in mark) classes.push("poi-cluster");
  else {
    ensureShapeStyles();
    classes.push("shape", `shape-${mark.shape}`);
  }
  if (options.highlight) classes.push("highlight");
  const badge = division(classes.join(" "), "count" in mark ? String(mark.count) : undefined);
  badge.style.setProperty("--poi-colour", colour);
  return new ContentIcon([badge], { className: "poi-icon", iconSize: [28, 28], iconAnchor: [14, 14] });
}

/**
 * A building dot with its name beside it when the name has room: the dot is 14 pixels, the
 * target around it 24, so that a finger or pointer can hit it.
 */
export function buildingIcon(label: string | null, highlight: boolean): ContentIcon {
  const dot = division(highlight ? "building-dot highlight" : "building-dot");
  const content = label === null ? [dot] : [dot, division("building-label", label)];
  return new ContentIcon(content, { className: "building-label-icon", iconSize: [24, 24], iconAnchor: [12, 12] });
}
