// Tests of the map key's rows.
import { describe, expect, it } from "vitest";
import { legendRows } from "./legend";
import type { MapConfig } from "./types";

const base: MapConfig = { originX: 0, originY: 0, scaleX: 1, scaleY: 1, centerX: 0, centerY: 0 };

describe("legendRows", () => {
  it("labels each kind once in the server's order and drops entries a style cannot take", () => {
    const legend = [
      { kind: "water", colour: "#2a4a5e" },
      { kind: "road", colour: "#5b5b55" },
      { kind: "water", colour: "#000000" },
      { kind: "wall", colour: "red;background:url(x)" },
      { kind: "", colour: "#111111" },
      { kind: "grass", colour: "#3C5A3A" },
      null,
    ] as unknown as MapConfig["legend"];
    expect(legendRows({ ...base, legend })).toEqual([
      { label: "Water", colour: "#2a4a5e" },
      { label: "Road", colour: "#5b5b55" },
      { label: "Grass", colour: "#3C5A3A" },
    ]);
    expect(legendRows(base)).toEqual([]);
  });
});
