// Browser test: every screen checked for accessibility at every layout width.
import fs from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { axeViolations, type Violation } from "./axe";
import { TestServer, openBrowser, waitForSurvivors, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const teamCode = "e2e-team-code-a11y";
const catalog = JSON.parse(fs.readFileSync(path.resolve(import.meta.dirname, "..", "..", "data", "demo-catalog.json"), "utf8"));

const searchBox = (page: Page) => page.getByRole("searchbox", { name: "Search map" });
const panel = (page: Page) => page.locator(".detail-panel");

/** On small screens the explorer is an overlay that its toggle opens. */
async function openExplorer(page: Page) {
  if (!(await page.locator(".explorer").isVisible())) await page.getByRole("button", { name: "Toggle explorer" }).click();
  await page.locator(".explorer").waitFor();
}

async function closeExplorer(page: Page) {
  const close = page.getByRole("button", { name: "Close explorer" });
  if (await close.isVisible()) await close.click();
}

async function closePanel(page: Page) {
  await panel(page).getByRole("button", { name: "Close details" }).click();
  await eventually(async () => expect(await panel(page).count()).toBe(0));
}

async function panelTitled(page: Page, title: string) {
  await eventually(async () => expect(await panel(page).locator(".detail-title").textContent()).toBe(title));
}

describe("accessibility of every screen at every layout width", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, publicPlayers: "exact", teamCode, catalog });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it.each([
    { width: 1600, height: 900 },
    { width: 1200, height: 800 },
    { width: 900, height: 800 },
    { width: 640, height: 800 },
    { width: 390, height: 844 },
  ])("finds no axe-core violation at $width px", async ({ width, height }) => {
    const { page } = browser;
    await browser.context.clearCookies();
    await page.setViewportSize({ width, height });
    const found: Record<string, Violation[]> = {};
    const check = async (screen: string) => {
      const violations = await axeViolations(page);
      if (violations.length > 0) found[screen] = violations;
    };

    // The loading screen while the world is on its way, then after it failed to come.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/api/v1/bootstrap*", async (route) => {
      await held;
      await route.fulfill({ status: 502, body: "bad gateway" });
    });
    await page.goto(server.url);
    await page.getByText("Establishing a connection to your world").waitFor();
    await check("loading screen");
    release();
    const retry = page.getByRole("button", { name: "Retry connection" });
    await retry.waitFor();
    await check("loading failure");
    await page.unroute("**/api/v1/bootstrap*");
    await retry.click();
    await waitForSurvivors(page);
    await check("shell");

    await searchBox(page).fill("shotgun");
    await page.locator(".search-list .search-caption").waitFor();
    await check("search list");
    await page.getByRole("button", { name: "Clear search" }).click();
    await page.keyboard.press("Escape");

    await openExplorer(page);
    await page.locator(".explore-tab .location-row").first().waitFor();
    await check("explore list");
    await page.locator(".explore-tab .location-row").first().click();
    await panel(page).waitFor();
    await check("building panel");
    await panel(page).getByRole("button", { name: /^All supplies/ }).click();
    await panel(page).getByRole("searchbox", { name: "Find an item in this building…" }).fill("a");
    await check("building panel, all supplies searched");
    await closePanel(page);

    await openExplorer(page);
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    await check("survivors tab");
    await page.locator(".survivor-row", { hasText: "Joran" }).click();
    await panelTitled(page, "Joran");
    await check("survivor panel");
    await panel(page).getByRole("button", { name: "Follow survivor" }).click();
    await page.locator(".follow-banner").waitFor();
    await check("follow banner");
    // On phones the panel lies over the banners; its own button stops following too.
    await panel(page).getByRole("button", { name: "Stop following" }).click();
    // Overlay glyphs: a death, then a safehouse.
    const glyph = (shape: string) => page.locator(`.poi-icon:not([title]) .map-poi.shape-${shape}`);
    await glyph("skull").dispatchEvent("click");
    await panelTitled(page, "Ellis");
    await check("death panel");
    await panel(page).getByRole("button", { name: "Set waypoint" }).click();
    await page.locator(".waypoint-banner").waitFor();
    await check("waypoint banner and toast");
    await glyph("lock").dispatchEvent("click");
    await panelTitled(page, "Riverside refuge · Sample");
    await check("safehouse panel");
    await closePanel(page);
    await closeExplorer(page);
    await page.getByRole("button", { name: "Clear waypoint" }).click();

    await openExplorer(page);
    await page.getByRole("tab", { name: "Layers" }).click();
    await check("layers tab");
    await page.getByRole("tab", { name: "Explore" }).click();
    await closeExplorer(page);
    await check("explorer closed");

    await page.getByRole("button", { name: "Enter team code" }).click();
    const signIn = page.getByRole("dialog", { name: "Welcome back, survivor." });
    await signIn.waitFor();
    await check("sign-in dialog, team access");
    await signIn.getByRole("button", { name: "Admin sign in" }).click();
    await check("sign-in dialog, administrator");
    await signIn.getByRole("button", { name: "Team access" }).click();
    await signIn.getByLabel("Team access code").fill(teamCode);
    await signIn.getByRole("button", { name: "Open team map" }).click();
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toBe("TMTeam access"));
    await check("signed in");

    await closeExplorer(page);
    await page.getByRole("button", { name: "Create marker" }).click();
    const markerForm = page.getByRole("dialog", { name: "Mark the map." });
    await markerForm.waitFor();
    await check("marker dialog");
    await markerForm.getByLabel("Title").fill(`Cache at ${width}`);
    await markerForm.getByRole("button", { name: "Create marker" }).click();
    await eventually(async () => expect(await markerForm.count()).toBe(0));
    await check("toast");
    const flag = page.locator(".poi-icon .map-poi.shape-flag");
    await eventually(async () => expect(await flag.count()).toBe(1));
    await flag.dispatchEvent("click");
    await panelTitled(page, `Cache at ${width}`);
    await check("marker panel");
    await panel(page).getByRole("button", { name: "Delete" }).click();
    await eventually(async () => expect(await flag.count()).toBe(0));

    expect(found).toEqual({});
  });
});
