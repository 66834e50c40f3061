#!/usr/bin/env node
// Benchmark: the page's busy time, long tasks and frame rate with many moving survivors, idle and panning.
// The page with many moving survivors: main-thread busy time, long tasks and frame rate while
// `simulate` plays N players at 2 snapshots a second against the real server with the 60,000-
// place synthetic catalog, in headless Debian Chromium; idle for IDLE_S seconds, then dragging
// the map back and forth for PAN_S seconds. Two builds of the web client side by side in one
// run, each profile measured before, then after: "before" is the client of BEFORE (a git
// revision, by default where this branch left main), "after" the client of this tree.
//
// Profiles: desktop (1400 × 900) and phone (390 × 844, touch, device pixel ratio 3, the CPU
// slowed 4× through CDP Emulation.setCPUThrottlingRate). Busy is the renderer main thread's task
// time (CDP Performance.getMetrics TaskDuration) over the wall time; long tasks are the page's
// "longtask" entries (50 ms and more); fps counts animation frames. "in view" is the number of
// survivors drawn inside the window at the end. Script, style and layout are the shares of the
// busy time's kinds that the same metrics give (the rest is mostly paint and compositing work).
// How far behind the page's data falls: the newest snapshot time ("lastIngest") of the feed
// messages handed to the page so far against the clock, once a second (server and browser share
// the machine's clock; up to one snapshot interval of it is the wait for the next snapshot), the
// worst and the last of the idle window, and what the page's live indicator said.
//
//   flock /tmp/wardmere-bench.lock node bench/web/players.mjs
//   PROFILES=desktop:1000,phone:100,phone:1000 IDLE_S=20 PAN_S=10 BEFORE=main node bench/web/players.mjs
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { TestServer } from "../../web/e2e/harness.mjs";
import { branchPoint, buildRevision, buildWebClient, useServerBinary } from "./bench_server.mjs";
import { syntheticCatalog } from "./synthetic_catalog.mjs";

const root = path.resolve(import.meta.dirname, "..", "..");
// The browser driver the web client's own tests use (this folder has no modules of its own).
const { chromium } = await import(path.join(root, "web", "node_modules", "playwright-core", "index.mjs"));
const IDLE_S = Number(process.env.IDLE_S || 15);
const PAN_S = Number(process.env.PAN_S || 10);
const SETTLE_S = Number(process.env.SETTLE_S || 6);
const PROFILES = (process.env.PROFILES || "desktop:1000,phone:100").split(",").map((entry) => {
  const [name, players] = entry.split(":");
  return { name, players: Number(players) };
});
const looks = {
  desktop: { viewport: { width: 1400, height: 900 }, deviceScaleFactor: 1, hasTouch: false, isMobile: false, throttle: 1 },
  phone: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true, throttle: 4 },
};

const server = useServerBinary("players");
const simulate = path.join(path.dirname(server), "simulate");
buildWebClient();

const before = process.env.BEFORE || branchPoint();
const beforeBuild = buildRevision(before);
const variants = [
  { name: `before (${before.slice(0, 7)})`, dist: beforeBuild.dist },
  { name: "after", dist: path.join(root, "web", "dist") },
];
const catalog = syntheticCatalog(60_000);

/** Counts frames and long tasks in the page from its first moment. */
function instrument() {
  const state = { frames: 0, longTasks: [] };
  Object.defineProperty(window, "__bench", { value: state });
  const frame = () => {
    state.frames++;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // A listener added in the constructor runs in the same task as the page's own, when the
  // message is handed to the page, not when it reached the browser.
  state.newest = 0;
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => {
        if (typeof event.data !== "string") return;
        let newest = 0;
        for (const match of event.data.matchAll(/"lastIngest":"([^"]+)"/g)) newest = Math.max(newest, Date.parse(match[1]) || 0);
        state.newest = Math.max(state.newest, newest);
      });
    }
  };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) state.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
}

/** Survivors drawn inside the window, from either build's markers. */
const inView = (page) =>
  page.evaluate(() => {
    const canvas = document.querySelector(".survivor-layer");
    const inside = (x, y) => x >= 0 && y >= 0 && x <= innerWidth && y <= innerHeight;
    if (canvas?.survivors) return canvas.survivors().filter((s) => inside(s.x, s.y)).length;
    return [...document.querySelectorAll(".survivor-icon")].filter((icon) => {
      const box = icon.getBoundingClientRect();
      return inside(box.x + box.width / 2, box.y + box.height / 2);
    }).length;
  });

const shown = (page) => page.evaluate(() => (document.querySelector(".survivor-layer")?.survivors?.().length ?? 0) + document.querySelectorAll(".survivor-icon").length);

/** Samples, once a second while `during` runs, the feed's lag and the live indicator's text. */
async function followLag(page, during) {
  let running = true;
  const samples = [];
  const sampling = (async () => {
    while (running) {
      samples.push(await page.evaluate(() => ({ lag: window.__bench.newest === 0 ? null : Date.now() - window.__bench.newest, said: document.querySelector(".connection-text")?.textContent ?? "" })));
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  })();
  await during();
  running = false;
  await sampling;
  const lags = samples.map((s) => s.lag).filter((lag) => lag !== null);
  return { worst: lags.length === 0 ? null : Math.max(...lags), last: lags.at(-1) ?? null, said: [...new Set(samples.map((s) => s.said))] };
}

/** Busy share, long tasks and frame rate over a window in which `during` runs. */
async function measure(page, cdp, seconds, during) {
  const names = ["TaskDuration", "ScriptDuration", "RecalcStyleDuration", "LayoutDuration"];
  const metrics = async () => {
    const all = (await cdp.send("Performance.getMetrics")).metrics;
    return names.map((name) => all.find((m) => m.name === name).value);
  };
  const startPage = await page.evaluate(() => ({ now: performance.now(), frames: window.__bench.frames }));
  const startBusy = await metrics();
  const startWall = Date.now();
  await during(seconds);
  const wall = (Date.now() - startWall) / 1000;
  const spent = (await metrics()).map((value, i) => value - startBusy[i]);
  const busy = spent[0];
  const end = await page.evaluate((from) => {
    const tasks = window.__bench.longTasks.filter((task) => task.start >= from.now);
    return { frames: window.__bench.frames - from.frames, elapsed: (performance.now() - from.now) / 1000, count: tasks.length, longest: Math.max(0, ...tasks.map((t) => t.duration)) };
  }, startPage);
  const share = (value) => Math.round((1000 * value) / wall) / 10;
  return { busy: (100 * busy) / wall, script: share(spent[1]), style: share(spent[2]), layout: share(spent[3]), longTasks: end.count, longest: end.longest, fps: end.frames / end.elapsed };
}

async function drag(page, seconds, viewport) {
  const until = Date.now() + seconds * 1000;
  const y = viewport.height / 2;
  const left = viewport.width * 0.3;
  const right = viewport.width * 0.7;
  while (Date.now() < until) {
    for (const [from, to] of [[left, right], [right, left]]) {
      await page.mouse.move(from, y);
      await page.mouse.down();
      for (let step = 1; step <= 30; step++) await page.mouse.move(from + ((to - from) * step) / 30, y);
      await page.mouse.up();
    }
  }
}

const rows = [];
for (const profile of PROFILES) {
  const look = looks[profile.name];
  for (const variant of variants) {
    const testServer = await TestServer.create({ demo: false, publicPlayers: "exact", catalog, staticDir: variant.dist });
    const duration = 60 + SETTLE_S + IDLE_S + PAN_S + 60;
    const players = spawn(
      simulate,
      ["-ingest", `http://127.0.0.1:${testServer.ingestPort}`, "-key", testServer.key, "-players", String(profile.players), "-rate", "2", "-duration", String(duration), "-catalog", path.join(testServer.directory, "catalog.json"), "-churn", "0"],
      { stdio: "ignore" },
    );
    const browser = await chromium.launch({ executablePath: process.env.WARDMERE_CHROMIUM ?? "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run"] });
    try {
      const context = await browser.newContext({ viewport: look.viewport, deviceScaleFactor: look.deviceScaleFactor, hasTouch: look.hasTouch, isMobile: look.isMobile, locale: "en-US" });
      const page = await context.newPage();
      await page.addInitScript(instrument);
      const cdp = await context.newCDPSession(page);
      await cdp.send("Performance.enable");
      if (look.throttle > 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: look.throttle });
      await page.goto(testServer.url);
      const waitUntil = Date.now() + 120_000;
      while ((await shown(page)) === 0 && Date.now() < waitUntil) await new Promise((resolve) => setTimeout(resolve, 500));
      await new Promise((resolve) => setTimeout(resolve, SETTLE_S * 1000));
      let lag = null;
      const idle = await measure(page, cdp, IDLE_S, async (s) => {
        lag = await followLag(page, () => new Promise((resolve) => setTimeout(resolve, s * 1000)));
      });
      const panning = await measure(page, cdp, PAN_S, (s) => drag(page, s, look.viewport));
      const row = { profile: `${profile.name}, ${profile.players} players`, variant: variant.name, shown: await shown(page), inView: await inView(page), idle, panning, lag };
      rows.push(row);
      console.log(JSON.stringify(row));
      await context.close();
    } finally {
      await browser.close();
      players.kill("SIGINT");
      await testServer.dispose();
    }
  }
}
fs.rmSync(beforeBuild.folder, { recursive: true, force: true });

const f = (n, digits = 0) => n.toFixed(digits);
console.log("\n| profile | build | survivors drawn (in view) | busy idle | busy panning | long tasks idle / panning (longest) | fps panning | script / style + layout idle | data behind idle, worst / last (indicator) |");
console.log("|---|---|---|---|---|---|---|---|---|");
const seconds = (ms) => (ms === null ? "–" : `${(ms / 1000).toFixed(1)} s`);
for (const r of rows) {
  console.log(
    `| ${r.profile} | ${r.variant} | ${r.shown} (${r.inView}) | ${f(r.idle.busy)} % | ${f(r.panning.busy)} % | ${r.idle.longTasks} / ${r.panning.longTasks} (${f(Math.max(r.idle.longest, r.panning.longest))} ms) | ${f(r.panning.fps, 1)} | ${r.idle.script} / ${f(r.idle.style + r.idle.layout, 1)} % | ${seconds(r.lag.worst)} / ${seconds(r.lag.last)} (${r.lag.said.join(", ")}) |`,
  );
}
