// Browser test: a tiled isometric map's tile requests per floor and zoom, and its town names.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

describe("tiled isometric map", () => {
  let server: TestServer;
  let browser: Browser;
  const tiles: string[] = [];

  beforeAll(async () => {
    server = await TestServer.create({
      demo: false,
      map: {
        tile_url: "/tiles/{floor}/{z}/{x}/{y}.png",
        projection: "isometric",
        rendered_floors: [0, 1, 2, -1],
        floor_height: 2,
        min_zoom: -2,
        max_zoom: 1,
        default_zoom: 0,
      },
    });
    browser = await openBrowser();
    browser.page.on("request", (request) => {
      const path = new URL(request.url()).pathname;
      if (path.startsWith("/tiles/")) tiles.push(path);
    });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  const floorsAndZooms = () => {
    const seen = tiles.map((path) => path.split("/").slice(2, 4).map(Number));
    return {
      floors: [...new Set(seen.map(([floor]) => floor))].sort(),
      zooms: [...new Set(seen.map(([, zoom]) => zoom))].sort(),
    };
  };

  it("asks for the tiles of every floor up to the viewed one, and never past the native zoom", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?z=1`);
    await eventually(async () => expect(floorsAndZooms()).toEqual({ floors: [0, 1], zooms: [0] }));
    expect(tiles.every((path) => /^\/tiles\/-?\d+\/-?\d+\/-?\d+\/-?\d+\.png$/.test(path))).toBe(true);

    // Two zoom levels past the highest native one enlarge the native tiles.
    for (let i = 0; i < 3; i++) {
      await page.getByRole("button", { name: "Zoom in" }).click();
      await page.waitForTimeout(400);
    }
    await eventually(async () => expect(floorsAndZooms().zooms).toEqual([0, 1]));
    await page.waitForTimeout(1000);
    expect(floorsAndZooms().zooms).toEqual([0, 1]);

    // Below ground only that floor's own tiles are drawn.
    tiles.length = 0;
    await page.goto(`${server.url}/?z=-1`);
    await eventually(async () => expect(floorsAndZooms().floors).toEqual([-1]));
  });

  it("names towns at towns zoom and marks the map zoomed out below the default zoom", async () => {
    const { page } = browser;
    await page.goto(server.url);
    const map = page.locator(".world-map");
    await eventually(async () => expect(await page.locator(".town-label").allTextContents()).toContain("WEST POINT"));
    expect(await map.getAttribute("class")).not.toContain("zoomed-out");
    await page.getByRole("button", { name: "Zoom out" }).click();
    await eventually(async () => expect(await map.getAttribute("class")).toContain("zoomed-out"));
    await page.getByRole("button", { name: "Zoom in" }).click();
    await eventually(async () => expect(await map.getAttribute("class")).not.toContain("zoomed-out"));
  });
});
