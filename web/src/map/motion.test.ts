// Tests of the snapshots' pace and the glide between positions.
import { describe, expect, it } from "vitest";
import { SnapshotPace, glideAt, gliding, resting, retarget } from "./motion";

describe("snapshot pace", () => {
  it("learns the interval from the first gap, then follows later gaps smoothly", () => {
    const pace = new SnapshotPace();
    expect(pace.interval).toBe(500);
    pace.note(1000);
    expect(pace.interval).toBe(500);
    pace.note(2000);
    expect(pace.interval).toBe(1000);
    pace.note(2500);
    expect(pace.interval).toBeCloseTo(850);
  });

  it.each([
    ["a burst after a stall", 10],
    ["a long pause", 60_000],
  ])("keeps the interval through %s", (_case, gap) => {
    const pace = new SnapshotPace();
    pace.note(0);
    pace.note(500);
    pace.note(500 + gap);
    expect(pace.interval).toBe(500);
  });
});

describe("glide", () => {
  it("moves at an even speed from its start to its end and stays there", () => {
    const glide = retarget(resting(0, 0), 10, -20, 1000, 500);
    expect(glideAt(glide, 900)).toEqual({ lat: 0, lng: 0 });
    expect(glideAt(glide, 1000)).toEqual({ lat: 0, lng: 0 });
    expect(glideAt(glide, 1250)).toEqual({ lat: 5, lng: -10 });
    expect(glideAt(glide, 1500)).toEqual({ lat: 10, lng: -20 });
    expect(glideAt(glide, 9000)).toEqual({ lat: 10, lng: -20 });
    expect(gliding(glide, 1499)).toBe(true);
    expect(gliding(glide, 1500)).toBe(false);
    expect(gliding(resting(3, 4), 0)).toBe(false);
  });

  it("turns from where the marker is when a new position comes before the end", () => {
    const first = retarget(resting(0, 0), 0, 100, 0, 500);
    const second = retarget(first, 100, 100, 250, 500);
    expect(glideAt(second, 250)).toEqual({ lat: 0, lng: 50 });
    expect(glideAt(second, 500)).toEqual({ lat: 50, lng: 75 });
    expect(glideAt(second, 750)).toEqual({ lat: 100, lng: 100 });
  });

  it("leaves a glide to the same target untouched, and jumps when there is no time to glide", () => {
    const glide = retarget(resting(0, 0), 0, 100, 0, 500);
    expect(retarget(glide, 0, 100, 300, 500)).toBe(glide);
    const jumped = retarget(glide, 7, 8, 100, 0);
    expect(glideAt(jumped, 100)).toEqual({ lat: 7, lng: 8 });
    expect(gliding(jumped, 100)).toBe(false);
  });
});
