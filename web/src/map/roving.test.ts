// Tests of where the arrow keys lead across the map's places.
import { describe, expect, it } from "vitest";
import { directionOf, nextPlace } from "./roving";

describe("roving focus across places", () => {
  //   a(0,0)      b(100,0)
  //   c(0,100)    d(100,100)   e(300,110)
  //               f(90,300)
  const places = [
    { x: 0, y: 0 },
    { x: 100, y: 0 },
    { x: 0, y: 100 },
    { x: 100, y: 100 },
    { x: 300, y: 110 },
    { x: 90, y: 300 },
  ];
  it.each([
    ["right from a to b", 0, "right", 1],
    ["down from a to c", 0, "down", 2],
    ["right from d to e", 3, "right", 4],
    ["down from d to f, in line rather than nearer but aside", 3, "down", 5],
    ["left from e to d", 4, "left", 3],
    ["up from f to d", 5, "up", 3],
    ["nowhere left of a", 0, "left", -1],
    ["nowhere up from b", 1, "up", -1],
  ] as const)("goes %s", (_case, from, direction, want) => {
    expect(nextPlace(places, places[from].x, places[from].y, direction)).toBe(want);
  });
  it("prefers a place straight ahead over a nearer one well to the side", () => {
    expect(nextPlace([{ x: 30, y: 40 }, { x: 80, y: 0 }], 0, 0, "right")).toBe(1);
  });
  it("skips a place on the same spot, so that the keys never stay put on a stack", () => {
    expect(nextPlace([{ x: 0, y: 0 }, { x: 0.5, y: 0 }, { x: 40, y: 0 }], 0, 0, "right")).toBe(2);
  });
  it("reads only the four arrow keys", () => {
    expect(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Tab", "a"].map(directionOf)).toEqual(["up", "down", "left", "right", null, null]);
  });
});
