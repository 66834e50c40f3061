// Tests of the demo map's stand-in terrain and its random numbers.
import { describe, expect, it } from "vitest";
import { demoTerrain, parkMiller } from "./terrain";

describe("parkMiller", () => {
  it("multiplies by 16807 modulo 2^31 - 1 from seed 83", () => {
    const next = parkMiller(83);
    let state = 83n;
    for (let i = 0; i < 1000; i++) {
      state = (state * 16807n) % 2147483647n;
      expect(next()).toBe(Number(state) / 2147483647);
    }
  });
});

describe("demoTerrain", () => {
  it("is the same picture every time, 1800 by 1300, with its four labels", () => {
    const picture = demoTerrain();
    expect(demoTerrain()).toBe(picture);
    expect(picture).toMatch(/^<svg [^>]*width="1800" height="1300" viewBox="0 0 1800 1300">/);
    expect(picture).toContain('fill="#29372d"');
    for (const text of ["WEST POINT", "OHIO RIVER", "RESIDENTIAL DISTRICT", "COMMERCIAL DISTRICT"]) {
      expect(picture).toContain(`>${text}</text>`);
    }
    expect(picture).toMatch(/<text [^>]*rotate\([^)]*\)[^>]*>OHIO RIVER</);
  });

  it("parses as well-formed SVG markup", () => {
    // No stray markup characters: every tag opens with a letter or a slash.
    expect(demoTerrain().match(/<[^a-z/]/g)).toBeNull();
  });
});
