// Browser test: finding, opening and signing in with the keyboard only, the focus given back.
import fs from "node:fs";
import path from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, openBrowser, waitForSurvivors, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const teamCode = "e2e-team-code-keys";
const catalog = JSON.parse(fs.readFileSync(path.resolve(import.meta.dirname, "..", "..", "data", "demo-catalog.json"), "utf8"));

const hasFocus = (element: Locator) => element.evaluate((e) => e === document.activeElement);
const holdsFocus = (element: Locator) => element.evaluate((e) => e.contains(document.activeElement));

describe("keyboard only", () => {
  let server: TestServer;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, publicPlayers: "exact", teamCode, catalog });
    browser = await openBrowser();
    page = browser.page;
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("finds a place with / and the arrows, opens it with Enter, and Escape gives the focus back", async () => {
    await page.goto(server.url);
    await waitForSurvivors(page);
    const box = page.getByRole("searchbox", { name: "Search map" });
    const list = page.getByRole("region", { name: "Search results" });
    const rows = list.locator(".location-row");

    await page.keyboard.press("/");
    expect(await hasFocus(box)).toBe(true);
    await page.keyboard.type("shotgun");
    await list.locator(".search-caption").waitFor();
    const names = await rows.locator(".location-name").allTextContents();
    expect(names.length).toBeGreaterThanOrEqual(2);

    // Down walks the entries, up walks back and ends in the box.
    const walk: [string, Locator][] = [
      ["ArrowDown", rows.nth(0)],
      ["ArrowDown", rows.nth(1)],
      ["ArrowUp", rows.nth(0)],
      ["ArrowUp", box],
      ["ArrowUp", box],
      ["ArrowDown", rows.nth(0)],
      ["ArrowDown", rows.nth(1)],
    ];
    for (const [key, target] of walk) {
      await page.keyboard.press(key);
      expect(await hasFocus(target), `${key} to ${target}`).toBe(true);
    }

    await page.keyboard.press("Enter");
    const panel = page.locator(".detail-panel");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe(names[1]));
    expect(await list.count()).toBe(0);
    expect(await holdsFocus(panel)).toBe(true);
    // Tab stays among the panel's own controls first.
    await page.keyboard.press("Tab");
    expect(await holdsFocus(panel)).toBe(true);

    await page.keyboard.press("Escape");
    await eventually(async () => expect(await panel.count()).toBe(0));
    expect(await hasFocus(box)).toBe(true);
    // Coming back does not reopen the list that Escape closed; the down arrow does.
    expect(await list.count()).toBe(0);
    await page.keyboard.press("ArrowDown");
    await list.locator(".search-caption").waitFor();
    await page.keyboard.press("ArrowDown");
    expect(await hasFocus(rows.nth(0))).toBe(true);
    await page.keyboard.press("Escape");
    expect(await list.count()).toBe(0);
    expect(await hasFocus(box)).toBe(true);
  });

  it("gives the focus back to the survivor row a panel was opened from", async () => {
    await page.goto(server.url);
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    const row = page.locator(".survivor-row", { hasText: "Joran" });
    await row.focus();
    await page.keyboard.press("Enter");
    const panel = page.locator(".detail-panel");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Joran"));
    expect(await holdsFocus(panel)).toBe(true);
    await page.keyboard.press("Escape");
    await eventually(async () => expect(await panel.count()).toBe(0));
    expect(await hasFocus(row)).toBe(true);
  });

  it("opens the sign-in dialog with the focus in it, gives the focus back on Escape, and signs in", async () => {
    await page.goto(server.url);
    await waitForSurvivors(page);
    const account = page.getByRole("button", { name: "Enter team code" });
    const dialog = page.getByRole("dialog", { name: "Welcome back, survivor." });

    // From the empty search box the next stop is the account button.
    await page.keyboard.press("/");
    await page.keyboard.press("Tab");
    expect(await hasFocus(account)).toBe(true);
    await page.keyboard.press("Enter");
    await dialog.waitFor();
    expect(await hasFocus(dialog.getByLabel("Team access code"))).toBe(true);
    await page.keyboard.press("Escape");
    await eventually(async () => expect(await dialog.count()).toBe(0));
    expect(await hasFocus(account)).toBe(true);

    await page.keyboard.press("Enter");
    await dialog.waitFor();
    await page.keyboard.type(teamCode);
    await page.keyboard.press("Enter");
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toBe("TMTeam access"));
    expect(await dialog.count()).toBe(0);
    expect(await hasFocus(page.locator(".account-button"))).toBe(true);
  });
});
