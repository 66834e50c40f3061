// A category's or overlay's picture in the page's own text, drawn in the text's colour.
import { createElement } from "react";
import { SHAPES, type ShapeName } from "../lib/iconShapes";

export function ShapeIcon({ name, size = 16 }: { name: ShapeName; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      {SHAPES[name].map(([tag, attributes]) => createElement(tag, attributes))}
    </svg>
  );
}
