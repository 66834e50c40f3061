#!/usr/bin/env node
// Full-page screenshots of the demo world at the layout's widths, for looking at by eye:
// the plain shell, the search list, a building's panel, a survivor's panel, the tabs and both dialogs.
//
//   WARDMERE_SERVER=path node e2e/screenshots.mjs [output folder, default /tmp/wardmere-shots]
//
// Serves the current web/dist, so build it first (npm run build, or a run of e2e/run.mjs).
import fs from "node:fs";
import path from "node:path";
import { TestServer, openBrowser, waitForSurvivors } from "./harness.mjs";

const out = path.resolve(process.argv[2] ?? "/tmp/wardmere-shots");
const catalog = JSON.parse(fs.readFileSync(path.resolve(import.meta.dirname, "..", "..", "data", "demo-catalog.json"), "utf8"));
const screens = [
  { width: 1600, height: 900 },
  { width: 1200, height: 800 },
  { width: 900, height: 800 },
  { width: 640, height: 800 },
  { width: 390, height: 844 },
];

fs.mkdirSync(out, { recursive: true });
const teamCode = "screenshots-team-code";
const server = await TestServer.create({ demo: true, publicPlayers: "exact", catalog, teamCode });
try {
  for (const screen of screens) {
    const browser = await openBrowser(screen);
    try {
      const { page } = browser;
      const shot = async (/** @type {string} */ name) => {
        // Let fly-to animations and tiles settle.
        await page.waitForTimeout(1200);
        await page.screenshot({ path: path.join(out, `${screen.width}-${name}.png`), fullPage: true });
      };
      await page.goto(server.url);
      await waitForSurvivors(page);
      await shot("shell");
      await page.getByRole("searchbox", { name: "Search map" }).fill("shotgun");
      await shot("search");
      await page.getByRole("button", { name: "Clear search" }).click();
      await page.keyboard.press("Escape");

      // A single building marker (its hover title is its label, never "… locations").
      const closeExplorer = async () => {
        if (await page.getByRole("button", { name: "Close explorer" }).isVisible()) {
          await page.getByRole("button", { name: "Close explorer" }).click();
        }
      };
      await closeExplorer();
      const singles = page.locator('.poi-icon[title]:not([title$=" locations"])');
      const open = await singles.evaluateAll((icons) =>
        icons.findIndex((icon) => {
          const box = icon.getBoundingClientRect();
          return icon.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
        }),
      );
      await singles.nth(open).click();
      await page.locator(".detail-panel").waitFor();
      await shot("poi");
      await page.getByRole("button", { name: "Close details" }).click();

      if (!(await page.locator(".explorer").isVisible())) await page.getByRole("button", { name: "Toggle explorer" }).click();
      await page.getByRole("tab", { name: /^Survivors/ }).click();
      await shot("survivors");
      await page.locator(".survivor-row").first().click();
      await page.locator(".detail-panel").waitFor();
      await shot("player");
      await page.getByRole("button", { name: "Close details" }).click();

      if (!(await page.locator(".explorer").isVisible())) await page.getByRole("button", { name: "Toggle explorer" }).click();
      await page.getByRole("tab", { name: "Layers" }).click();
      await shot("layers");

      await page.getByRole("button", { name: "Enter team code" }).click();
      await shot("sign-in");
      await page.getByLabel("Team access code").fill(teamCode);
      await page.getByRole("button", { name: "Open team map" }).click();
      await page.locator(".account-name").waitFor({ state: "attached" });
      await closeExplorer();
      await page.getByRole("button", { name: "Create marker" }).click();
      await shot("marker");
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.dispose();
}
console.log(`screenshots in ${out}`);
