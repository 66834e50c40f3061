// The pictures of the map's categories and overlays, as drawn shapes shipped with the page: no character that needs a font the machine may lack.
import * as apple from "lucide-react/icons/apple";
import * as bookOpen from "lucide-react/icons/book-open";
import * as boxes from "lucide-react/icons/boxes";
import * as car from "lucide-react/icons/car";
import * as circleDot from "lucide-react/icons/circle-dot";
import * as cross from "lucide-react/icons/cross";
import * as crosshair from "lucide-react/icons/crosshair";
import * as factory from "lucide-react/icons/factory";
import * as flag from "lucide-react/icons/flag";
import * as flame from "lucide-react/icons/flame";
import * as fuel from "lucide-react/icons/fuel";
import * as graduationCap from "lucide-react/icons/graduation-cap";
import * as hotel from "lucide-react/icons/hotel";
import * as house from "lucide-react/icons/house";
import * as landmark from "lucide-react/icons/landmark";
import * as lock from "lucide-react/icons/lock";
import * as mapPin from "lucide-react/icons/map-pin";
import * as shield from "lucide-react/icons/shield";
import * as skull from "lucide-react/icons/skull";
import * as swords from "lucide-react/icons/swords";
import * as ticket from "lucide-react/icons/ticket";
import * as wheat from "lucide-react/icons/wheat";
import * as wrench from "lucide-react/icons/wrench";

/** An icon as the icon set describes it: SVG elements with their attributes, on a 24-unit square. */
export type ShapeNode = readonly (readonly [string, Readonly<Record<string, string>>])[];

// Each icon module carries its drawing beside the component; the component itself is not needed.
const nodeOf = (module: unknown): ShapeNode => (module as { __iconData: { node: ShapeNode } }).__iconData.node;

export const SHAPES = {
  apple: nodeOf(apple),
  "book-open": nodeOf(bookOpen),
  boxes: nodeOf(boxes),
  car: nodeOf(car),
  "circle-dot": nodeOf(circleDot),
  cross: nodeOf(cross),
  crosshair: nodeOf(crosshair),
  factory: nodeOf(factory),
  flag: nodeOf(flag),
  flame: nodeOf(flame),
  fuel: nodeOf(fuel),
  "graduation-cap": nodeOf(graduationCap),
  hotel: nodeOf(hotel),
  house: nodeOf(house),
  landmark: nodeOf(landmark),
  lock: nodeOf(lock),
  "map-pin": nodeOf(mapPin),
  shield: nodeOf(shield),
  skull: nodeOf(skull),
  swords: nodeOf(swords),
  ticket: nodeOf(ticket),
  wheat: nodeOf(wheat),
  wrench: nodeOf(wrench),
} as const satisfies Record<string, ShapeNode>;

export type ShapeName = keyof typeof SHAPES;

export const SHAPE_NAMES = Object.keys(SHAPES) as ShapeName[];

const escapeAttribute = (value: string) => value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");

/** A stand-alone SVG document of the shape, stroked in the colour. */
export function shapeSvg(name: ShapeName, stroke: string, strokeWidth = 2.25): string {
  const parts = SHAPES[name].map(([tag, attributes]) => {
    const written = Object.entries(attributes)
      .filter(([key]) => key !== "key")
      .map(([key, value]) => ` ${key}="${escapeAttribute(value)}"`)
      .join("");
    return `<${tag}${written}/>`;
  });
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="${escapeAttribute(stroke)}"` +
    ` stroke-width="${strokeWidth}" stroke-linecap="round" stroke-linejoin="round">${parts.join("")}</svg>`
  );
}

/** The shape as a CSS image value. */
export const shapeUrl = (name: ShapeName, stroke: string): string => `url("data:image/svg+xml,${encodeURIComponent(shapeSvg(name, stroke))}")`;
