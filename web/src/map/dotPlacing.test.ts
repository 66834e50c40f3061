// Tests of where gliding dots stand on the canvas.
import { describe, expect, it } from "vitest";
import { placeDots } from "./dotPlacing";
import { resting, retarget } from "./motion";

describe("placeDots", () => {
  // Scale 2, canvas origin 50 pixels right and 30 down of the map's origin, 400 by 300.
  const placing = { scale: 2, dx: 50, dy: 30, width: 400, height: 300 };
  it("projects each dot where its glide is, and leaves out those beyond the margin", () => {
    const dots: [string, { glide: ReturnType<typeof resting> }][] = [
      ["still", { glide: resting(-10, 20) }],
      ["moving", { glide: retarget(resting(0, 0), -100, 100, 1000, 500) }],
      ["far right", { glide: resting(0, 300) }],
      ["just inside the margin above", { glide: resting(64, 0) }],
      ["not a number", { glide: resting(Number.NaN, 0) }],
    ];
    const into = new Float64Array(2 * dots.length);
    const ids = placeDots(dots, 1250, placing, into);
    expect(ids).toEqual(["still", "moving", "just inside the margin above"]);
    expect(Array.from(into.slice(0, 6))).toEqual([90, 50, 150, 130, 50, -98]);
  });
  it("gives nothing for no dots", () => {
    expect(placeDots([], 0, placing, new Float64Array(0))).toEqual([]);
  });
});
