// Browser test: every character the page draws has a glyph in its font.
import fs from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, drawnSurvivors, openBrowser, waitForSurvivors, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const catalog = JSON.parse(fs.readFileSync(path.resolve(import.meta.dirname, "..", "..", "data", "demo-catalog.json"), "utf8"));
// The font the map's canvas draws survivors' names in.
const SURVIVOR_FONT = '600 11px Inter, "Segoe UI", Arial, sans-serif';

/**
 * The characters of the texts that this browser draws with no glyph: drawn alone in the text's
 * font they give the same picture as a code point that no font has (the missing-glyph box).
 */
function missingGlyphs(page: Page, texts: { font: string; text: string }[]): Promise<string[]> {
  return page.evaluate((texts) => {
    const canvas = document.createElement("canvas");
    canvas.width = 80;
    canvas.height = 60;
    const context = canvas.getContext("2d", { willReadFrequently: true })!;
    const picture = (font: string, character: string) => {
      context.clearRect(0, 0, 80, 60);
      context.font = font.replace(/\d+(\.\d+)?px/, "36px");
      context.fillText(character, 10, 45);
      return context.getImageData(0, 0, 80, 60).data.join(",");
    };
    const missing = new Set<string>();
    for (const { font, text } of texts) {
      const none = picture(font, "\u0378");
      for (const character of new Set(text)) {
        if (character.trim() !== "" && picture(font, character) === none) missing.add(`${character} (U+${character.codePointAt(0)!.toString(16)}) in ${font}`);
      }
    }
    return [...missing];
  }, texts);
}

/** Every text shown on the page, with the font it is drawn in. */
function pageTexts(page: Page): Promise<{ font: string; text: string }[]> {
  return page.evaluate(() => {
    const found: { font: string; text: string }[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (parent === null || node.textContent!.trim() === "" || parent.getClientRects().length === 0) continue;
      found.push({ font: getComputedStyle(parent).font, text: node.textContent! });
    }
    return found;
  });
}

describe("text on the page", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, publicPlayers: "exact", catalog });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("tells a drawn character from a missing one", async () => {
    expect(await missingGlyphs(browser.page, [{ font: "13px sans-serif", text: "Ab1\u0378" }])).toEqual(["\u0378 (U+378) in 13px sans-serif"]);
  });

  it("has a glyph for every character it draws: map badges, labels, survivors, lists", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await waitForSurvivors(page);
    // Every category's badge is drawn somewhere once zoomed in, each with its picture and no text.
    await eventually(async () => expect(await page.locator(".poi-icon .map-poi.shape").count()).toBeGreaterThan(0));
    expect(await page.locator(".poi-icon .map-poi.shape").evaluateAll((badges) => badges.filter((b) => b.textContent !== "").length)).toBe(0);
    const survivors = (await drawnSurvivors(page)).map((survivor) => ({ font: SURVIVOR_FONT, text: survivor.name }));
    expect(survivors.length).toBeGreaterThan(0);
    const texts = [...(await pageTexts(page)), ...survivors];
    expect(texts.length).toBeGreaterThan(20);
    expect(await missingGlyphs(page, texts)).toEqual([]);

    // The same in the Survivors list and with a search listing places.
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    expect(await missingGlyphs(page, await pageTexts(page))).toEqual([]);
    await page.getByRole("searchbox", { name: "Search map" }).fill("shotgun");
    await page.locator(".search-caption").waitFor();
    expect(await missingGlyphs(page, await pageTexts(page))).toEqual([]);
  });
});
