#!/usr/bin/env node
// Location search in the browser with the 60,000-POI synthetic catalog served by the real
// server, in headless Chromium: the time from the last keystroke of "axe" to the completed
// result list, and the longest main-thread task meanwhile. Each run opens the page afresh and
// types as soon as the places are listed, so the first search meets whatever the page's first
// moments leave to do (the search index is built then, in the background, unless the search
// needs it first); a second search for the same word after clearing the box runs over the
// index already built.
//
// Long tasks (50 ms and more) come from the browser's "longtask" entries; 0 means none. The
// slowest POI-layer redraw meanwhile comes from the client's "poi-layer" user-timing measures
// (script time; a redraw runs in slices, so it is not one task).
//
//   node bench/web/search.mjs            (server from build/release/bin/server)
//   WARDMERE_SERVER=path RUNS=5 node bench/web/search.mjs
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { TestServer, openBrowser } from "../../web/e2e/harness.mjs";
import { syntheticCatalog } from "./synthetic_catalog.mjs";

const root = path.resolve(import.meta.dirname, "..", "..");
const web = path.join(root, "web");
const server = path.resolve(process.env.WARDMERE_SERVER || path.join(root, "build", "release", "bin", "server"));
const POIS = Number(process.env.POIS || 60_000);
const RUNS = Number(process.env.RUNS || 5);
const WORD = "axe";
const SETTLE_MS = 300;

if (!fs.existsSync(server)) {
  console.log(`search: server binary not found at ${server}`);
  process.exit(1);
}
process.env.WARDMERE_SERVER = server;

const built = spawnSync(path.join(web, "node_modules", ".bin", "vite"), ["build", "--logLevel", "warn"], { cwd: web, stdio: "inherit" });
if (built.status !== 0) process.exit(built.status ?? 1);

/** Watches the page: the last keystroke, completion of the list, long tasks. */
function instrument() {
  const state = { lastKey: 0, done: 0, from: 0, longTasks: [], redraws: [] };
  Object.defineProperty(window, "__bench", { value: state });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) state.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === "poi-layer") state.redraws.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "measure" });
  window.addEventListener("keydown", () => (state.lastKey = performance.now()), true);
  // The list is complete when its caption shows (it reads "Searching locations…" until then).
  new MutationObserver(() => {
    if (state.done === 0 && state.lastKey > 0 && document.querySelector(".search-list .search-caption") !== null) state.done = performance.now();
  }).observe(document, { childList: true, subtree: true });
}

const testServer = await TestServer.create({ demo: false, catalog: syntheticCatalog(POIS) });
const browser = await openBrowser({ width: 1400, height: 900 });
const measure = async (page) => {
  const box = page.getByRole("searchbox", { name: "Search map" });
  await page.evaluate(() => Object.assign(window.__bench, { lastKey: 0, done: 0, from: performance.now() }));
  await box.click();
  await box.pressSequentially(WORD, { delay: 60 });
  await page.waitForFunction(() => window.__bench.done > 0, undefined, { timeout: 60_000 });
  // The map redraws for the new matches in a task of its own that may follow the list's.
  await page.waitForTimeout(SETTLE_MS);
  const state = await page.evaluate((settle) => {
    const s = window.__bench;
    const during = s.longTasks.filter((t) => t.start + t.duration >= s.from && t.start <= s.done + settle);
    const redraws = s.redraws.filter((t) => t.start >= s.from && t.start <= s.done + settle);
    return {
      wait: s.done - s.lastKey,
      longest: Math.max(0, ...during.map((t) => t.duration)),
      redraw: Math.max(0, ...redraws.map((t) => t.duration)),
    };
  }, SETTLE_MS);
  const results = await page.locator(".search-list .search-caption .muted").first().innerText();
  return { ...state, results };
};

const rows = { cold: [], warm: [] };
try {
  const { page } = browser;
  await page.addInitScript(instrument);
  for (let run = 0; run < RUNS; run++) {
    await page.goto(`${testServer.url}/`);
    // The first (blank) search lists every place once the world is loaded.
    await page.getByText(`${POIS} locations`).waitFor({ timeout: 60_000 });
    const cold = await measure(page);
    await page.getByRole("button", { name: "Clear search" }).click();
    await page.getByText(`${POIS} locations`).waitFor({ timeout: 60_000 });
    const warm = await measure(page);
    rows.cold.push(cold);
    rows.warm.push(warm);
  }
} finally {
  await browser.close();
  await testServer.dispose();
}

const fmt = (values) => values.map((v) => v.toFixed(0)).join(", ");
console.log(`POIs in catalog: ${POIS}; word "${WORD}" typed with 60 ms between keys; ${RUNS} page loads`);
for (const [name, list] of Object.entries(rows)) {
  console.log(`${name} search (${list[0].results}):`);
  console.log(`  last keystroke to completed list, ms (120 ms of it the typing pause): ${fmt(list.map((r) => r.wait))}`);
  console.log(`  longest long task from the first keystroke to ${SETTLE_MS} ms after the completed list, ms: ${fmt(list.map((r) => r.longest))}`);
  console.log(`  slowest POI-layer redraw meanwhile, ms: ${fmt(list.map((r) => r.redraw))}`);
}
