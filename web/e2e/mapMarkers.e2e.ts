// Browser test: POI markers under search, zoom and the keyboard.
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

const hasFocus = (page: Page, selector: string) => page.evaluate((selector) => document.activeElement === document.querySelector(selector), selector);
const focusedLabel = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? null);
/** Where the map's panes stand: any pan or zoom changes it. */
const panePosition = (page: Page) => page.locator(".leaflet-map-pane").evaluate((pane) => (pane as HTMLElement).style.transform);

/** Each POI marker's hover title, its badge's classes and its text, by title. */
async function markers(page: Page): Promise<string[][]> {
  const shown = await page
    .locator(".leaflet-marker-pane .poi-icon")
    .evaluateAll((icons) => icons.map((icon) => [icon.getAttribute("title") ?? "", icon.firstElementChild?.className ?? "", icon.textContent ?? ""]));
  return shown.sort((a, b) => a[0].localeCompare(b[0]));
}

// A group shows its count, a single place its category's picture and no text.
const unsearched = [
  ["3 locations", "map-poi poi-cluster", "3"],
  ["Grocery", "map-poi shape shape-apple", ""],
  ["Hardware Tools", "map-poi shape shape-wrench", ""],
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
        ["Hardware Tools", "map-poi shape shape-wrench highlight", ""],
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

  it("zooms by part of a step for a small wheel or trackpad movement", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await eventually(async () => expect(await markers(page)).toEqual(unsearched));
    const width = async () => (await page.locator(".leaflet-image-layer").boundingBox())!.width;
    const before = await width();
    const box = (await page.locator(".world-map").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -20);
    await eventually(async () => {
      const ratio = (await width()) / before;
      expect(ratio).toBeGreaterThan(1.05);
      expect(ratio).toBeLessThan(1.6);
    });
  });

  it("is one tab stop whose arrow keys walk the places in view without moving it, and Tab leaves it", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await eventually(async () => expect(await markers(page)).toEqual(unsearched));
    const places = await page.locator(".leaflet-marker-pane .map-place").evaluateAll((elements) =>
      elements.map((element) => [element.getAttribute("tabindex"), element.getAttribute("role")]),
    );
    expect(places).toEqual([
      ["-1", "button"],
      ["-1", "button"],
      ["-1", "button"],
    ]);
    const view = await panePosition(page);

    // Tab from the search box reaches the map itself, and none of its places on the way.
    await page.getByRole("searchbox", { name: "Search map" }).focus();
    for (let press = 0; press < 15 && !(await hasFocus(page, ".world-map")); press++) {
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => document.activeElement!.classList.contains("map-place"))).toBe(false);
    }
    expect(await hasFocus(page, ".world-map")).toBe(true);
    // From the middle: Hardware Tools lies left of it and below, Grocery right and above, the
    // group in the middle.
    await page.keyboard.press("ArrowLeft");
    expect(await focusedLabel(page)).toBe("Hardware Tools");
    expect(await page.locator(".leaflet-tooltip").textContent()).toBe("Hardware Tools");
    expect(await page.evaluate(() => document.activeElement!.matches(":focus-visible"))).toBe(true);
    await page.keyboard.press("ArrowRight");
    expect(await focusedLabel(page)).toBe("3 locations · click to explore");
    await page.keyboard.press("ArrowRight");
    expect(await focusedLabel(page)).toBe("Grocery");
    // Nothing further right: the focus stays.
    await page.keyboard.press("ArrowRight");
    expect(await focusedLabel(page)).toBe("Grocery");
    await page.keyboard.press("ArrowDown");
    expect(await focusedLabel(page)).not.toBe("Grocery");
    expect(await panePosition(page)).toBe(view);

    // Escape goes back to the map, whose next arrow returns to the place last focused.
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Escape");
    expect(await hasFocus(page, ".world-map")).toBe(true);
    await page.keyboard.press("ArrowDown");
    expect(await focusedLabel(page)).toBe("Grocery");

    // Enter opens the place, which the map rings.
    expect(await page.locator(".selection-ring").count()).toBe(0);
    await page.keyboard.press("Enter");
    await eventually(async () => expect(await page.locator(".detail-panel .detail-title").textContent()).toBe("Grocery"));
    expect(await panePosition(page)).toBe(view);
    // (The panel narrows the map, which then settles.)
    await eventually(async () => {
      const ring = (await page.locator(".selection-ring").boundingBox())!;
      const grocery = (await page.locator('.poi-icon[title="Grocery"]').boundingBox())!;
      expect(ring.x + ring.width / 2).toBeCloseTo(grocery.x + grocery.width / 2, 0);
      expect(ring.y + ring.height / 2).toBeCloseTo(grocery.y + grocery.height / 2, 0);
    });

    // Tab leaves the map: a few presses from a place reach a control outside it.
    await page.keyboard.press("Escape");
    await page.locator(".world-map").focus();
    await page.keyboard.press("ArrowLeft");
    expect(await focusedLabel(page)).toBe("Grocery");
    let left = false;
    for (let press = 0; press < 5 && !left; press++) {
      await page.keyboard.press("Tab");
      left = await page.evaluate(() => !document.querySelector(".world-map")!.contains(document.activeElement));
    }
    expect(left).toBe(true);
    expect(await panePosition(page)).toBe(view);
  });
});

