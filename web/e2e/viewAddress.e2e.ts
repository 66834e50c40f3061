// Browser test: the view in the address, the phone's sheet, skip links, new markers and the setup card.
// The view in the address (reload, shared links), the phone's bottom sheet, skip links, new
// markers at the visible middle, hidden factions and the administrator's setup card.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { axeViolations } from "./axe";
import { poi, signInAsAdministrator, signInWithTeamCode } from "./fixtures";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const teamCode = "e2e-team-code-view";
const admin = { username: "warden", password: "a long test password" };

const catalog = {
  pois: [
    poi("food-2", "Upstairs Diner", "Food", 10500, 9800, 2),
    poi("medical-2", "Rooftop Clinic", "Medical", 10700, 9800, 2),
    poi("food-0", "Street Diner", "Food", 10520, 9640, 0),
  ],
  metadata: { build: 42, formatVersion: 2 },
};

const panel = (page: Page) => page.locator(".detail-panel");
const params = (page: Page) => new URL(page.url()).searchParams;

/** The game position under a point of the page, as the map's pointer readout gives it. */
async function gamePositionAt(page: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  // The readout follows the pointer at most every 100 ms: arrive from a little way off.
  await page.mouse.move(x - 40, y - 40);
  await page.waitForTimeout(150);
  await page.mouse.move(x, y);
  return eventually(async () => {
    const text = (await page.locator(".readout").textContent()) ?? "";
    const match = /X (-?\d+)Y (-?\d+)/.exec(text);
    expect(match).not.toBeNull();
    return { x: Number(match![1]), y: Number(match![2]) };
  });
}

async function mapMiddle(page: Page) {
  const box = (await page.locator(".world-map").boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function openPlaceFromExplorer(page: Page, name: string) {
  await page.locator(".explore-tab .location-row", { hasText: name }).click();
  await eventually(async () => expect(await panel(page).locator(".detail-title").textContent()).toBe(name));
}

describe("the view in the address", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, teamCode, catalog });
    browser = await openBrowser({ width: 1600, height: 900 });
    await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("keeps floor, centre, zoom and selection through a reload", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?z=2&at=10500,9800,2`);
    await openPlaceFromExplorer(page, "Rooftop Clinic");
    await eventually(async () => expect(params(page).get("selected")).toBe("poi:medical-2"));
    // The map has flown there.
    await eventually(async () => expect(params(page).get("at")).toBe("10700,9800,2"));
    await page.getByRole("button", { name: "Zoom in" }).click();
    await eventually(async () => expect(params(page).get("zoom")).toBe("0"));
    const before = page.url();
    expect(params(page).get("z")).toBe("2");
    const middle = await mapMiddle(page);
    const seen = await gamePositionAt(page, middle.x, middle.y);
    // The flight ended on the clinic.
    expect(Math.abs(seen.x - 10700) + Math.abs(seen.y - 9800)).toBeLessThanOrEqual(2);

    await page.reload();
    await eventually(async () => expect(await panel(page).locator(".detail-title").textContent()).toBe("Rooftop Clinic"));
    expect(await page.locator(".floor-value").textContent()).toBe("Floor 2");
    expect(await gamePositionAt(page, middle.x, middle.y)).toEqual(seen);
    expect(page.url()).toBe(before);

    // Closing the panel takes the selection out of the address; the view stays.
    await panel(page).getByRole("button", { name: "Close details" }).click();
    await eventually(async () => expect(params(page).get("selected")).toBeNull());
    expect(params(page).get("at")).toBe(new URL(before).searchParams.get("at"));
  });

  it("opens a shared link on the place with its panel", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?z=0`);
    await openPlaceFromExplorer(page, "Street Diner");
    await panel(page).getByRole("button", { name: "Share" }).click();
    await page.getByText("Copied to clipboard").waitFor();
    const link = await page.evaluate(() => navigator.clipboard.readText());
    expect(new URL(link).searchParams.get("selected")).toBe("poi:food-0");
    expect(new URL(link).searchParams.get("at")).toBe("10520,9640,0");

    // Somebody else opens it, from nothing.
    const other = await browser.context.newPage();
    try {
      await other.setViewportSize({ width: 1600, height: 900 });
      await other.goto(link);
      await eventually(async () => expect(await panel(other).locator(".detail-title").textContent()).toBe("Street Diner"));
      const middle = await mapMiddle(other);
      const seen = await gamePositionAt(other, middle.x, middle.y);
      expect(Math.abs(seen.x - 10520) + Math.abs(seen.y - 9640)).toBeLessThanOrEqual(2);
    } finally {
      await other.close();
    }
  });

  it("selects a player of a shared link once the player is there", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?selected=player:demo-Joran`);
    await eventually(async () => expect(await panel(page).locator(".detail-title").textContent()).toBe("Joran"));
  });

  it("starts a new marker at the middle of the map the explorer leaves in sight", async () => {
    const { page } = browser;
    await page.goto(`${server.url}/?z=0&at=10500,9700,0`);
    await signInWithTeamCode(page, teamCode);

    const map = (await page.locator(".world-map").boundingBox())!;
    const explorer = (await page.locator(".explorer").boundingBox())!;
    const right = explorer.x + explorer.width;
    const under = await gamePositionAt(page, (right + map.x + map.width) / 2, map.y + map.height / 2);
    await page.getByRole("button", { name: "Create marker" }).click();
    const form = page.getByRole("dialog", { name: "Mark the map." });
    const preset = { x: Number(await form.getByLabel("X", { exact: true }).inputValue()), y: Number(await form.getByLabel("Y", { exact: true }).inputValue()) };
    expect(Math.abs(preset.x - under.x)).toBeLessThanOrEqual(2);
    expect(Math.abs(preset.y - under.y)).toBeLessThanOrEqual(2);
    await form.getByRole("button", { name: "Close dialog" }).click();
    await page.getByRole("button", { name: "Team access" }).click();
  });

  it("reaches the search and the explorer by skip links, the first stops of the page", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.locator(".explore-tab").waitFor();
    await page.keyboard.press("Tab");
    const focused = () => page.evaluate(() => document.activeElement?.textContent?.trim() || document.activeElement?.id);
    expect(await focused()).toBe("Skip to search");
    // A focused skip link is in sight, with its ring.
    const link = page.getByRole("link", { name: "Skip to search" });
    expect((await link.boundingBox())!.width).toBeGreaterThan(24);
    expect(await link.evaluate((element) => getComputedStyle(element).outlineStyle)).toBe("solid");
    await page.keyboard.press("Enter");
    await eventually(async () => expect(await focused()).toBe("map-search"));

    // Back past the brand link to the second skip link.
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    expect(await focused()).toBe("Skip to explorer");
    await page.keyboard.press("Enter");
    await eventually(async () => expect(await page.evaluate(() => document.activeElement?.id)).toBe("explorer-content"));
  });

  it("rings the focused search box, which is a target of 24 px at least", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.locator(".explore-tab").waitFor();
    await page.keyboard.press("/");
    await eventually(async () => expect(await page.evaluate(() => document.activeElement?.id)).toBe("map-search"));
    const box = page.locator(".search-box");
    expect(await box.evaluate((element) => getComputedStyle(element).outlineStyle)).toBe("solid");
    expect((await page.getByRole("searchbox", { name: "Search map" }).boundingBox())!.height).toBeGreaterThanOrEqual(24);
  });

  it("lays the detail panel on a phone as a sheet that leaves the place in sight", async () => {
    const { page } = browser;
    await page.setViewportSize({ width: 390, height: 844 });
    try {
      await page.goto(`${server.url}/?z=0&at=10520,9640,0&selected=poi:food-0`);
      await eventually(async () => expect(await panel(page).locator(".detail-title").textContent()).toBe("Street Diner"));
      const [stage, sheet, tools] = await Promise.all([
        page.locator(".stage").boundingBox(),
        panel(page).boundingBox(),
        page.locator(".map-tools").boundingBox(),
      ]);
      expect(sheet!.width).toBe(390);
      expect(Math.abs(sheet!.y + sheet!.height - (stage!.y + stage!.height))).toBeLessThanOrEqual(1);
      expect(sheet!.height).toBeLessThan(stage!.height / 2);
      // The place sits in the middle of the map, above the sheet, and the map tools stay in reach.
      const middle = await mapMiddle(page);
      expect(middle.y).toBeLessThan(sheet!.y);
      expect(tools!.y + tools!.height).toBeLessThanOrEqual(sheet!.y);
      const seen = await gamePositionAt(page, middle.x, middle.y);
      expect(Math.abs(seen.x - 10520) + Math.abs(seen.y - 9640)).toBeLessThanOrEqual(2);
      expect(await axeViolations(page)).toEqual([]);
    } finally {
      await page.setViewportSize({ width: 1600, height: 900 });
    }
  });
});

describe("what the server leaves out", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    // No catalog, no base map and no game yet: a fresh install.
    server = await TestServer.create({ demo: false, publicPlayers: "exact", admin });
    browser = await openBrowser({ width: 1600, height: 900 });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("shows an administrator what is missing, with the fix, until it is there", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.locator(".explore-tab").waitFor();
    expect(await page.locator(".first-run").count()).toBe(0);

    await signInAsAdministrator(page, admin);
    const card = page.getByRole("region", { name: "Finish setting up your map" });
    await card.waitFor();
    expect(await card.locator(".first-run-step strong").allTextContents()).toEqual([
      "No catalog of places is loaded",
      "No base map is drawn",
      "No report from the game yet",
    ]);
    expect(await card.locator(".first-run-catalog code").textContent()).toContain("wardmere-indexer -input");
    expect(await card.locator(".first-run-baseMap code").textContent()).toContain("-tiles /var/lib/wardmere/data/map");
    expect(await card.locator(".first-run-game code").textContent()).toContain("state_file:");
    for (const width of [1600, 1200, 900, 640, 390]) {
      await page.setViewportSize({ width, height: 844 });
      const box = (await card.boundingBox())!;
      expect([box.x >= 0, box.x + box.width <= width]).toEqual([true, true]);
      expect(await axeViolations(page)).toEqual([]);
    }
    await page.setViewportSize({ width: 1600, height: 900 });

    // The first report of the game takes its step off.
    await server.ingest([{ id: "p-ana", username: "Ana", x: 10500, y: 9800, z: 0, faction: "North" }]);
    await eventually(async () => expect(await card.locator(".first-run-step strong").count()).toBe(2));
    await card.getByRole("button", { name: "Hide setup steps" }).click();
    expect(await page.locator(".first-run").count()).toBe(0);
    await page.locator(".account-button").click();
  });

  it("reads a faction that anonymous viewers are not sent as hidden", async () => {
    const { page } = browser;
    await page.context().clearCookies();
    await server.ingest([{ id: "p-ana", username: "Ana", x: 10500, y: 9800, z: 0, faction: "North" }]);
    await page.goto(server.url);
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    const row = page.locator(".survivor-row", { hasText: "Ana" });
    expect(await row.locator(".muted").textContent()).toMatch(/^Hidden · /);
    await row.click();
    const faction = panel(page).locator(".pair", { hasText: "Faction" }).locator("dd");
    expect(await faction.textContent()).toBe("Hidden");
  });
});
