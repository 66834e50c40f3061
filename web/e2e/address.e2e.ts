// Browser test: the page address opens a view, and the demo map's groups, terrain and selections.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { poi } from "./fixtures";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

// 200 tiles apart, so that at the default zoom each stands alone.
const catalog = {
  pois: [
    poi("food-2", "Upstairs Diner", "Food", 10500, 9800, 2),
    poi("medical-2", "Rooftop Clinic", "Medical", 10700, 9800, 2),
    poi("weapons-2", "Attic Armoury", "Weapons", 10300, 9800, 2),
    poi("food-0", "Street Diner", "Food", 10500, 9600, 0),
    // Two shops in one spot: no zoom can part them.
    poi("twin-a", "Twin Bakery", "Food", 10500, 10000, 1),
    poi("twin-b", "Twin Grocer", "Food", 10500, 10000, 1),
  ],
  metadata: { build: 42, formatVersion: 2 },
};

describe("page address", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, catalog });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("opens ?z=2&categories=Food,Medical&at=… on floor 2 with those categories, centred there", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?z=2&categories=Food,Medical&at=10500,9800,2`);
    // POI markers carry a hover title; the demo death and safehouse glyphs do not.
    const titles = () => page.locator(".leaflet-marker-icon.poi-icon[title]").evaluateAll((icons) => icons.map((icon) => icon.getAttribute("title")).sort());
    await eventually(async () => expect(await titles()).toEqual(["Rooftop Clinic", "Upstairs Diner"]));
    expect(await page.locator(".floor-value").textContent()).toBe("Floor 2");

    // The shared position sits in the middle of the map.
    const [mapBox, diner] = await Promise.all([
      page.locator(".world-map").boundingBox(),
      page.locator('.leaflet-marker-icon[title="Upstairs Diner"]').boundingBox(),
    ]);
    expect(Math.abs(diner!.x + diner!.width / 2 - (mapBox!.x + mapBox!.width / 2))).toBeLessThan(2);
    expect(Math.abs(diner!.y + diner!.height / 2 - (mapBox!.y + mapBox!.height / 2))).toBeLessThan(2);

    // The layer list shows what is drawn; turning a category on draws it and updates the address.
    await page.getByRole("tab", { name: "Layers" }).click();
    const weapons = page.getByRole("checkbox", { name: "Weapons", exact: true });
    expect(await weapons.isChecked()).toBe(false);
    expect(await page.getByRole("checkbox", { name: "Food", exact: true }).isChecked()).toBe(true);
    await weapons.check();
    await eventually(async () => expect(await titles()).toEqual(["Attic Armoury", "Rooftop Clinic", "Upstairs Diner"]));
    await eventually(async () => expect(new URL(page.url()).searchParams.get("categories")).toBe("Food,Medical,Weapons"));
    const address = new URL(page.url());
    expect(address.searchParams.get("z")).toBe("2");
    expect(address.searchParams.get("at")).toBe("10500,9800,2");

    // Going down a floor shows the ground-floor diner instead, and the address follows.
    await page.getByRole("button", { name: "Floor down" }).click();
    await page.getByRole("button", { name: "Floor down" }).click();
    await eventually(async () => expect(await titles()).toEqual(["Street Diner"]));
    await eventually(async () => expect(new URL(page.url()).searchParams.get("z")).toBe("0"));
    expect(await page.locator(".floor-value").textContent()).toBe("Ground floor");
  });

  it("lists a group that zooming cannot part, and selects from the list", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?z=1&at=10500,10000,1`);
    const group = page.locator('.leaflet-marker-icon[title="2 locations"]');
    await eventually(async () => expect(await group.count()).toBe(1));
    expect(await group.locator(".map-poi.poi-cluster").textContent()).toBe("2");
    await group.click();
    const list = page.locator(".cluster-locations");
    await eventually(async () => expect(await list.getByRole("button").allTextContents()).toEqual(["Twin Bakery", "Twin Grocer"]));
    await list.getByRole("button", { name: "Twin Grocer" }).click();
    await eventually(async () => expect(await page.locator(".detail-panel .detail-title").textContent()).toBe("Twin Grocer"));
    await eventually(async () => expect(await list.count()).toBe(0));
  });

  it("lays the illustrative terrain over 1800 by 1300 tiles round the centre when there are no tiles", async () => {
    const { page } = browser;
    await page.goto(server.url);
    const terrain = page.locator(".leaflet-image-layer");
    await eventually(async () => expect(await terrain.count()).toBe(1));
    // Default zoom -1: half a pixel per tile.
    const box = (await terrain.boundingBox())!;
    expect(box.width).toBeCloseTo(900, 0);
    expect(box.height).toBeCloseTo(650, 0);
  });

  it("selects a POI by click and shows its panel; Escape closes it", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?z=2&at=10500,9800,2`);
    const diner = page.locator('.leaflet-marker-icon[title="Upstairs Diner"]');
    await eventually(async () => expect(await diner.count()).toBe(1));
    await diner.click();
    const panel = page.locator(".detail-panel");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Upstairs Diner"));
    expect(await panel.locator(".detail-coordinates").textContent()).toContain("10,500 / 9,800 / 2");
    await page.keyboard.press("Escape");
    await eventually(async () => expect(await panel.count()).toBe(0));
  });
});
