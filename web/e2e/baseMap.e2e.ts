// Browser test: a rendered base map's tiles and key, and no tile asked for outside it.
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { GRASS, WATER, writeBaseMap } from "./baseMapFolder.mjs";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { watchProblems } from "./problems";
import { eventually } from "./wait";

describe("rendered base map", () => {
  let server: TestServer;
  let browser: Browser;
  let watched: ReturnType<typeof watchProblems>;

  beforeAll(async () => {
    // No map settings at all: the tile folder's manifest alone makes the map.
    server = await TestServer.create({ demo: false, setup: (directory) => writeBaseMap(path.join(directory, "data", "map")) });
    browser = await openBrowser();
    watched = watchProblems(browser.page);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  /** floor, z, x, y of every tile asked for. */
  const tilesAsked = () =>
    watched.paths.filter((p) => p.startsWith("/tiles/")).map((p) => p.slice("/tiles/".length, -".png".length).split("/").map(Number));

  /** Whether tile (x, y) at zoom z overlaps the map's squares, 0 to 512 across and 0 to 256 down. */
  const inside = ([, z, x, y]: number[]) => {
    const squares = 256 / 2 ** z;
    return x * squares < 512 && (x + 1) * squares > 0 && y * squares < 256 && (y + 1) * squares > 0;
  };

  it("shows the rendered tiles and the key of kinds, without the stand-in terrain", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.locator(".leaflet-tile-loaded").first().waitFor();
    // What the tiles draw, read back from the images the page shows.
    const colours = await eventually(async () => {
      const seen = await page.evaluate(() =>
        [...document.querySelectorAll<HTMLImageElement>("img.leaflet-tile-loaded")].map((image) => {
          const canvas = document.createElement("canvas");
          canvas.width = canvas.height = 1;
          const context = canvas.getContext("2d")!;
          context.drawImage(image, 128, 128, 1, 1, 0, 0, 1, 1);
          const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
          return `#${[r, g, b].map((v) => v.toString(16).padStart(2, "0")).join("")}`;
        }),
      );
      expect(seen.length).toBeGreaterThan(0);
      return new Set(seen);
    });
    expect([...colours].every((colour) => colour === GRASS || colour === WATER)).toBe(true);
    await expect(page.getByText("TILES NOT CONFIGURED").count()).resolves.toBe(0);
    await expect(page.getByText("SERVER WORLD MAP").count()).resolves.toBe(1);

    await page.getByRole("tab", { name: "Layers" }).click();
    await expect(page.getByRole("list", { name: "MAP KEY" }).getByRole("listitem").allTextContents()).resolves.toEqual([
      "Water",
      "Grass",
      "Road",
    ]);
  });

  it("asks for no tile past the map or its zooms, and none fails, while panning and zooming over empty parts", async () => {
    const { page } = browser;
    const map = page.locator(".world-map");
    const box = (await map.boundingBox())!;
    const drag = async (dx: number, dy: number) => {
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2 + dx, box.y + box.height / 2 + dy, { steps: 8 });
      await page.mouse.up();
      await page.waitForTimeout(300);
    };
    // Up to the highest zoom (two past the native ones), across the blank places of zoom 1 and
    // out over the empty world beyond; then all the way out.
    for (let i = 0; i < 4; i++) {
      await page.getByRole("button", { name: "Zoom in" }).click();
      await page.waitForTimeout(300);
    }
    await drag(-300, 200);
    await drag(-600, -400);
    for (let i = 0; i < 6; i++) {
      await page.getByRole("button", { name: "Zoom out" }).click();
      await page.waitForTimeout(300);
    }
    await drag(500, 300);
    // A floor with no tiles asks for none.
    await page.getByRole("button", { name: "Floor up" }).click();
    await drag(-200, 0);
    await page.waitForTimeout(500);

    const asked = tilesAsked();
    expect(new Set(asked.map(([, z]) => z))).toEqual(new Set([-2, -1, 0, 1]));
    expect(asked.filter(([floor]) => floor !== 0)).toEqual([]);
    expect(asked.filter((tile) => !inside(tile))).toEqual([]);
    // Zoom 1 has blank places, which were asked for too: answered, not failed.
    expect(asked.some(([, z, x, y]) => z === 1 && (x > 1 || y > 0))).toBe(true);
    expect(watched.problems).toEqual([]);
  });
});
