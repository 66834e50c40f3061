#!/usr/bin/env node
// Script time of one POI-layer rebuild after a pan at building zoom, with a 60,000-POI
// synthetic catalog served by the real server, in headless Chromium. The client records
// each rebuild as a user-timing measure "poi-layer"; a PerformanceObserver collects them.
//
//   node bench/web/poi_layer.mjs            (server from build/release/bin/server)
//   WARDMERE_SERVER=path node bench/web/poi_layer.mjs
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { TestServer, openBrowser } from "../../web/e2e/harness.mjs";

const root = path.resolve(import.meta.dirname, "..", "..");
const web = path.join(root, "web");
const server = path.resolve(process.env.WARDMERE_SERVER || path.join(root, "build", "release", "bin", "server"));
const POIS = Number(process.env.POIS || 60_000);
const PANS = 50;

if (!fs.existsSync(server)) {
  console.log(`poi_layer: server binary not found at ${server}`);
  process.exit(1);
}
process.env.WARDMERE_SERVER = server;

/** Park–Miller, so every run measures the same catalog. */
function generator(seed) {
  let state = seed;
  return () => (state = (state * 16807) % 2147483647) / 2147483647;
}

const towns = [
  [13100, 2250], [11650, 6850], [6450, 5450], [10750, 9950], [2050, 6050], [650, 9750],
  [2450, 14200], [3600, 10950], [10150, 12800], [7250, 8300], [8150, 11650], [13450, 5300],
];
const categories = ["Residential", "Food", "Medical", "Tools", "Storage", "Other", "Police", "Education"];

/** Buildings crowd around the towns like the real map's; the rest are scattered farms and sheds. */
function syntheticCatalog() {
  const random = generator(7);
  const gauss = () => Math.sqrt(-2 * Math.log(random())) * Math.cos(2 * Math.PI * random());
  const lootEntries = Array.from({ length: 400 }, (_, i) => ({ item: `Base.Item${i}`, category: "Tools", score: Math.round(random() * 100), level: "Medium" }));
  const lootTables = {};
  for (let t = 0; t < 300; t++) {
    lootTables[`room-set-${t}`] = Array.from({ length: 20 }, () => Math.floor(random() * lootEntries.length));
  }
  const pois = [];
  for (let i = 0; i < POIS; i++) {
    let x, y;
    if (random() < 0.75) {
      const [tx, ty] = towns[Math.floor(random() * towns.length)];
      x = tx + gauss() * 500;
      y = ty + gauss() * 500;
    } else {
      x = random() * 15000;
      y = random() * 15000;
    }
    const category = categories[Math.floor(random() * categories.length)];
    const name = category === "Residential" ? "Residence" : `${category} ${i}`;
    x = Math.round(x * 2) / 2;
    y = Math.round(y * 2) / 2;
    pois.push({
      id: `bench:${i}`,
      name,
      category,
      subtype: name,
      x,
      y,
      z: random() < 0.85 ? 0 : 1,
      source: "bench",
      rooms: ["kitchen", "bedroom"],
      lootKey: `room-set-${Math.floor(random() * 300)}`,
      bounds: [x - 5, y - 5, x + 5, y + 5],
    });
  }
  return { pois, metadata: { build: 42, formatVersion: 2 }, lootTables, lootEntries };
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];

const built = spawnSync(path.join(web, "node_modules", ".bin", "vite"), ["build", "--logLevel", "warn"], { cwd: web, stdio: "inherit" });
if (built.status !== 0) process.exit(built.status ?? 1);

const testServer = await TestServer.create({ demo: false, catalog: syntheticCatalog() });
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
