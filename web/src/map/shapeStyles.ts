// One style sheet rule per shape, made once for the page: `shape-<name>` sets `--shape` to the picture that a badge shows as its background.
import { SHAPE_NAMES, shapeUrl } from "../lib/iconShapes";

let installed = false;

export function ensureShapeStyles(): void {
  if (installed || typeof document === "undefined") return;
  installed = true;
  const style = document.createElement("style");
  style.dataset.shapes = "";
  style.textContent = SHAPE_NAMES.map((name) => `.shape-${name}{--shape:${shapeUrl(name, "#141714")}}`).join("\n");
  document.head.appendChild(style);
}
