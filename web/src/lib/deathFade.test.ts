// Tests of how a death fades with age.
import { describe, expect, it } from "vitest";
import { deathOpacity } from "./deathFade";

describe("deathOpacity", () => {
  const now = Date.parse("2024-05-02T12:00:00Z");
  it.each([
    { timestamp: "2024-05-02T12:00:00Z", want: 1 },
    { timestamp: "2024-05-02T00:00:00Z", want: 0.65 },
    { timestamp: "2024-05-01T12:00:00Z", want: 0.3 },
    { timestamp: "2024-04-30T12:00:00Z", want: 0.3 },
    { timestamp: "2024-05-03T12:00:00Z", want: 1 },
    { timestamp: "yesterday", want: 1 },
  ])("$timestamp gives $want", ({ timestamp, want }) => {
    expect(deathOpacity(timestamp, now)).toBeCloseTo(want, 10);
  });
});
