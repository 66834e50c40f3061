#!/usr/bin/env node
// Benchmark: script time of one POI-layer rebuild after a pan, over a 60,000-POI catalog.
// Script time of one POI-layer rebuild after a pan at building zoom, with a 60,000-POI
// synthetic catalog served by the real server, in headless Chromium. The client records
// each rebuild as a user-timing measure "poi-layer"; a PerformanceObserver collects them.
//
//   node bench/web/poi_layer.mjs            (server from build/release/bin/server)
//   WARDMERE_SERVER=path node bench/web/poi_layer.mjs
import { TestServer, openBrowser } from "../../web/e2e/harness.mjs";
import { syntheticCatalog } from "./synthetic_catalog.mjs";
import { buildWebClient, useServerBinary } from "./bench_server.mjs";

const POIS = Number(process.env.POIS || 60_000);
const PANS = 50;

useServerBinary("poi_layer");

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];

buildWebClient();

const testServer = await TestServer.create({ demo: false, catalog: syntheticCatalog(POIS) });
const browser = await openBrowser({ width: 1400, height: 900 });
try {
  const { page } = browser;
  page.on("pageerror", (error) => console.log(`page error: ${error.message}`));
  await page.addInitScript(() => {
    const times = [];
    Object.defineProperty(window, "__poiLayer", { value: times });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (entry.name === "poi-layer") times.push(entry.duration);
    }).observe({ type: "measure" });
  });
  const started = Date.now();
  await page.goto(`${testServer.url}/?at=11650,6850,0`);
  const entries = () => page.evaluate(() => /** @type {number[]} */ (/** @type {any} */ (window).__poiLayer).length);
  /** Waits until the client has recorded more than `count` rebuilds. */
  const rebuiltAfter = async (/** @type {number} */ count) => {
    const deadline = Date.now() + 60_000;
    while ((await entries()) <= count) {
      if (Date.now() > deadline) throw new Error(`no POI layer drawn; the page says: ${await page.locator("body").innerText()}`);
      await page.waitForTimeout(10);
    }
  };
  await rebuiltAfter(0);
  const firstDraw = Date.now() - started;

  // Default zoom -1 with scales 1; three steps in reach the buildings band (zoom 2).
  for (let i = 0; i < 3; i++) {
    await page.getByRole("button", { name: "Zoom in" }).click();
    await page.waitForTimeout(400);
  }
  await page.locator(".world-map").focus();
  const keys = ["ArrowRight", "ArrowDown", "ArrowLeft", "ArrowUp"];
  const before = await entries();
  const markers = [];
  for (let pan = 0; pan < PANS; pan++) {
    const count = await entries();
    await page.keyboard.press(keys[Math.floor(pan / 3) % keys.length]);
    await rebuiltAfter(count);
    markers.push(await page.locator(".leaflet-marker-pane .building-label-icon, .leaflet-marker-pane .poi-icon").count());
  }
  const times = await page.evaluate((from) => /** @type {number[]} */ (/** @type {any} */ (window).__poiLayer).slice(from), before);
  const pans = times.slice(-PANS).sort((a, b) => a - b);
  const median = quantile(pans, 0.5);
  const p95 = quantile(pans, 0.95);
  markers.sort((a, b) => a - b);
  console.log(`POIs in catalog: ${POIS}; pans: ${pans.length}; markers drawn per view: median ${quantile(markers, 0.5)}, max ${markers[markers.length - 1]}`);
  console.log(`page open to first POI layer: ${firstDraw} ms`);
  console.log(`POI layer rebuild after a pan at building zoom: median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, max ${pans[pans.length - 1].toFixed(2)} ms`);
} finally {
  await browser.close();
  await testServer.dispose();
}
