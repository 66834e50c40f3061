// Tests of the drawn icon shapes.
import { describe, expect, it } from "vitest";
import { SHAPES, SHAPE_NAMES, shapeSvg, shapeUrl } from "./iconShapes";

describe("icon shapes", () => {
  it("takes every shape's drawing from the icon set: SVG elements only, with their geometry", () => {
    const drawing = new Set(["path", "circle", "rect", "line", "polyline", "polygon", "ellipse"]);
    for (const name of SHAPE_NAMES) {
      expect(SHAPES[name].length, name).toBeGreaterThan(0);
      for (const [tag, attributes] of SHAPES[name]) {
        expect(drawing.has(tag), `${name}: ${tag}`).toBe(true);
        expect(Object.keys(attributes).filter((key) => key !== "key").length, `${name}: ${tag}`).toBeGreaterThan(0);
      }
    }
  });

  it("writes a stand-alone SVG document with no text and nothing but ASCII", () => {
    const svg = shapeSvg("crosshair", "#141714");
    expect(svg).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="#141714" stroke-width="2.25"' +
        ' stroke-linecap="round" stroke-linejoin="round"><circle cx="12" cy="12" r="10"/><line x1="22" x2="18" y1="12" y2="12"/>' +
        '<line x1="6" x2="2" y1="12" y2="12"/><line x1="12" x2="12" y1="6" y2="2"/><line x1="12" x2="12" y1="22" y2="18"/></svg>',
    );
    for (const name of SHAPE_NAMES) {
      const text = shapeSvg(name, "#000");
      expect(text, name).toMatch(/^[\x20-\x7e]*$/);
      expect(text, name).not.toMatch(/<text|key=/);
    }
  });

  it("escapes what it writes into attributes, and gives a quoted CSS image", () => {
    expect(shapeSvg("flag", 'a"<b&')).toContain('stroke="a&quot;&lt;b&amp;"');
    const url = shapeUrl("flag", "#141714");
    expect(url.startsWith('url("data:image/svg+xml,')).toBe(true);
    expect(decodeURIComponent(url.slice(24, -2))).toBe(shapeSvg("flag", "#141714"));
    expect(url.slice(5, -2)).not.toMatch(/["\s]/);
  });
});
