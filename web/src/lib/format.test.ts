// Tests of the page's texts for coordinates, durations, HTML and initials.
import { describe, expect, it } from "vitest";
import { escapeHtml, formatCoordinates, initials, sessionDuration } from "./format";

describe("formatCoordinates", () => {
  it.each([
    { p: { x: 12000.4, y: 6800.5, z: 0 }, locale: "en-US", want: "12,000 / 6,801 / 0" },
    { p: { x: -1234.6, y: 5, z: -1 }, locale: "en-US", want: "-1,235 / 5 / -1" },
    { p: { x: 12000, y: 6800, z: 2 }, locale: "de-DE", want: "12.000 / 6.800 / 2" },
  ])("$p in $locale reads '$want'", ({ p, locale, want }) => {
    expect(formatCoordinates(p, locale)).toBe(want);
  });
});

describe("sessionDuration", () => {
  const now = Date.parse("2024-05-01T14:05:30Z");
  it.each([
    { start: "2024-05-01T12:00:00Z", want: "2h 5m" },
    { start: "2024-05-01T14:05:00Z", want: "0h 0m" },
    { start: "2024-04-29T14:00:00Z", want: "48h 5m" },
    { start: "2024-05-01T15:00:00Z", want: "0h 0m" },
    { start: "2024-05-01T16:04:00+02:00", want: "0h 1m" },
    { start: "", want: "—" },
    { start: "soon", want: "—" },
    { start: undefined, want: "—" },
  ])("since $start reads '$want'", ({ start, want }) => {
    expect(sessionDuration(start, now)).toBe(want);
  });
});

describe("escapeHtml", () => {
  it("escapes markup characters and tolerates missing text", () => {
    expect(escapeHtml(`<img src=x onerror="a('b')">&`)).toBe("&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;&amp;");
    expect(escapeHtml(undefined)).toBe("");
  });
});

describe("initials", () => {
  it.each([
    { name: "Joran", want: "Jo" },
    { name: "J", want: "J" },
    { name: "😀🎉x", want: "😀🎉" },
  ])("$name gives $want", ({ name, want }) => {
    expect(initials(name)).toBe(want);
  });
});
