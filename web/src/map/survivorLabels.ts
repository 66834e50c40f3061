// Survivor name tags drawn once per text and copied onto the map's canvas.
// Survivor name tags drawn once per distinct text and then copied onto the map's canvas, so that
// a frame draws pictures rather than laying out text again.

export const LABEL_FONT = '600 11px Inter, "Segoe UI", Arial, sans-serif';
const PADDING_X = 6;
const HEIGHT = 17;
const MOST_KEPT = 4000;

export interface Label {
  picture: HTMLCanvasElement;
  /** Size in CSS pixels. */
  width: number;
  height: number;
}

const made = new Map<string, Label>();

/** The tag of a name: a dark rounded box holding the text, at the screen's pixel density. */
export function labelPicture(text: string): Label {
  let label = made.get(text);
  if (label !== undefined) return label;
  const ratio = window.devicePixelRatio || 1;
  const picture = document.createElement("canvas");
  const context = picture.getContext("2d")!;
  context.font = LABEL_FONT;
  const width = Math.ceil(context.measureText(text).width) + 2 * PADDING_X;
  picture.width = Math.ceil(width * ratio);
  picture.height = Math.ceil(HEIGHT * ratio);
  context.scale(ratio, ratio);
  context.fillStyle = "#121512e0";
  context.beginPath();
  context.roundRect(0, 0, width, HEIGHT, 4);
  context.fill();
  context.font = LABEL_FONT;
  context.fillStyle = "#e3f0d9";
  context.textBaseline = "middle";
  context.fillText(text, PADDING_X, HEIGHT / 2 + 0.5);
  if (made.size >= MOST_KEPT) made.clear();
  label = { picture, width, height: HEIGHT };
  made.set(text, label);
  return label;
}
