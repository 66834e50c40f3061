import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const poi = (id: string, name: string, category: string, x: number, y: number) => ({ id, name, category, subtype: name, x, y, z: 0, source: "e2e", rooms: [], loot: [] });

// Three buildings a few tiles apart in the middle of the default view (one group marker), and
// two on their own beside them.
const pois = [
  poi("e2e:1", "Tool Shed", "Tools", 12000, 6800),
  poi("e2e:2", "Diner", "Food", 12003, 6801),
  poi("e2e:3", "Tool Depot", "Tools", 12001, 6803),
  poi("e2e:4", "Grocery", "Food", 12150, 6700),
  poi("e2e:5", "Hardware Tools", "Tools", 11850, 6900),
];

/** Each POI marker's hover title, its badge's classes and its text, by title. */
async function markers(page: Page): Promise<string[][]> {
  const shown = await page
    .locator(".leaflet-marker-pane .poi-icon")
    .evaluateAll((icons) => icons.map((icon) => [icon.getAttribute("title") ?? "", icon.firstElementChild?.className ?? "", icon.textContent ?? ""]));
  return shown.sort((a, b) => a[0].localeCompare(b[0]));
}

const unsearched = [
  ["3 locations", "map-poi poi-cluster", "3"],
  ["Grocery", "map-poi", "♧"],
  ["Hardware Tools", "map-poi", "⚒"],
];

describe("POI markers", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: false, catalog: { pois, metadata: { build: 42, formatVersion: 2 } } });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("gives the markers a search keeps their new count and highlight, and takes them back when it is cleared", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await eventually(async () => expect(await markers(page)).toEqual(unsearched));
    // The group stays the same marker (its first POI matches), so its element is updated in place.
    await page.locator('.poi-icon[title="3 locations"]').evaluate((icon) => ((icon as unknown as { kept: boolean }).kept = true));

    await page.getByRole("searchbox", { name: "Search map" }).fill("tool");
    await eventually(async () =>
      expect(await markers(page)).toEqual([
        ["2 locations", "map-poi poi-cluster highlight", "2"],
        ["Hardware Tools", "map-poi highlight", "⚒"],
      ]),
    );
    expect(await page.locator('.poi-icon[title="2 locations"]').evaluate((icon) => (icon as unknown as { kept?: boolean }).kept)).toBe(true);

    await page.getByRole("button", { name: "Clear search" }).click();
    await eventually(async () => expect(await markers(page)).toEqual(unsearched));
  });

  it("keeps the markers on their places when the map zooms", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await eventually(async () => expect(await markers(page)).toEqual(unsearched));
    // Where each single marker stands within the illustrative terrain, which the map places itself.
    const places = async () => {
      const terrain = (await page.locator(".leaflet-image-layer").boundingBox())!;
      const fractions = await Promise.all(
        ["Grocery", "Hardware Tools"].map(async (title) => {
          const box = (await page.locator(`.poi-icon[title="${title}"]`).boundingBox())!;
          return [(box.x + box.width / 2 - terrain.x) / terrain.width, (box.y + box.height / 2 - terrain.y) / terrain.height];
        }),
      );
      return { width: terrain.width, fractions: fractions.flat() };
    };
    const before = await places();
    expect(before.fractions.slice(0, 2)).not.toEqual(before.fractions.slice(2));

    await page.getByRole("button", { name: "Zoom in" }).click();
    await eventually(async () => {
      const after = await places();
      expect(after.width).toBeCloseTo(2 * before.width, 0);
      after.fractions.forEach((fraction, i) => expect(fraction).toBeCloseTo(before.fractions[i], 3));
    });
  });
});
