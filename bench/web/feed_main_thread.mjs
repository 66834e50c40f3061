#!/usr/bin/env node
// Benchmark: the page's main-thread time under many moving players, with each feed protocol.
// The page's main-thread time per second while `simulate` moves many players at two snapshots a
// second, with the feed's one-message-per-publication protocol and with one event per message
// (the page made to fall back, as it does against an older server), in headless Chromium; each
// with the survivors drawn and with their layer off (what the feed itself costs the page, without
// the markers' drawing). Rounds alternate between them so that the machine's load falls on all alike.
// With BEFORE=<git revision>, that revision's client is measured beside this tree's in each round,
// as it speaks (it is not made to fall back), each client served by a server of its own.
//
//   node bench/web/feed_main_thread.mjs          (server and simulate from build/release/bin)
//   PLAYERS=1000 SECONDS=20 ROUNDS=2 node bench/web/feed_main_thread.mjs
//   BEFORE=<git revision> node bench/web/feed_main_thread.mjs
import { spawn } from "node:child_process";
import path from "node:path";
import { TestServer, openBrowser } from "../../web/e2e/harness.mjs";
import fs from "node:fs";
import { buildRevision, buildWebClient, useServerBinary } from "./bench_server.mjs";

const PLAYERS = Number(process.env.PLAYERS || 1000);
const SECONDS = Number(process.env.SECONDS || 20);
const ROUNDS = Number(process.env.ROUNDS || 2);
const WARMUP_MS = 5000;

const server = useServerBinary("feed_main_thread");
const simulateBinary = path.join(path.dirname(server), "simulate");
buildWebClient();
const beforeBuild = process.env.BEFORE ? buildRevision(process.env.BEFORE) : null;

/** A server for one client's pages with `simulate` moving the players, until `stop`. */
async function startServer(staticDir, pages) {
  const testServer = await TestServer.create({ demo: false, publicPlayers: "exact", staticDir });
  const duration = WARMUP_MS / 1000 + pages * (SECONDS + 15) + 30;
  const simulate = spawn(
    simulateBinary,
    ["-ingest", `http://127.0.0.1:${testServer.ingestPort}`, "-key", testServer.key, "-players", String(PLAYERS), "-rate", "2", "-duration", String(duration), "-seed", "7"],
    { stdio: ["ignore", "ignore", "inherit"] },
  );
  await new Promise((resolve) => setTimeout(resolve, WARMUP_MS));
  return {
    url: testServer.url,
    stop: async () => {
      simulate.kill("SIGTERM");
      await testServer.dispose();
    },
  };
}

/** Makes the page's socket asking for a protocol fail, so that it falls back to one event per message. */
const legacyOnly = () => {
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(url, protocols) {
      super(protocols !== undefined && protocols.length > 0 ? "ws://127.0.0.1:9/" : url, protocols);
    }
  };
};

/** Keeps the page's long tasks (over 50 ms) in `window.__longTasks`. */
const recordLongTasks = () => {
  const tasks = [];
  Object.defineProperty(window, "__longTasks", { value: tasks });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) tasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask" });
};

/** One measured page: main-thread busy share, script share, long tasks, and feed messages and bytes per second. */
async function measure(browser, url, legacy, markers) {
  const page = await browser.context.newPage();
  try {
    if (legacy) await page.addInitScript(legacyOnly);
    await page.addInitScript(recordLongTasks);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Performance.enable");
    await cdp.send("Network.enable");
    let messages = 0;
    let bytes = 0;
    let protocol = "";
    cdp.on("Network.webSocketHandshakeResponseReceived", (event) => {
      protocol = event.response.headers["Sec-WebSocket-Protocol"] ?? event.response.headers["sec-websocket-protocol"] ?? "";
    });
    cdp.on("Network.webSocketFrameReceived", (event) => {
      messages++;
      bytes += event.response.payloadData.length;
    });
    await page.goto(url);
    await page.locator(".world-map").waitFor({ timeout: 60_000 });
    if (!markers) {
      await page.getByRole("tab", { name: /^Layers/ }).click();
      await page.getByLabel("Online survivors").uncheck();
    }
    await page.waitForTimeout(WARMUP_MS);
    const metrics = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const before = await metrics();
    const [messagesBefore, bytesBefore] = [messages, bytes];
    const from = await page.evaluate(() => performance.now());
    await page.waitForTimeout(SECONDS * 1000);
    const after = await metrics();
    const longTasks = await page.evaluate((since) => window.__longTasks.filter((task) => task.start >= since).map((task) => task.duration), from);
    const players = await page.getByRole("tab", { name: /^Survivors/ }).textContent();
    const wall = after.Timestamp - before.Timestamp;
    return {
      protocol: protocol === "" ? "one event per message" : protocol,
      markers: markers ? "drawn" : "layer off",
      longTasks: longTasks.length,
      longest: longTasks.length === 0 ? 0 : Math.max(...longTasks),
      busy: (after.TaskDuration - before.TaskDuration) / wall,
      script: (after.ScriptDuration - before.ScriptDuration) / wall,
      layout: (after.LayoutDuration + after.RecalcStyleDuration - before.LayoutDuration - before.RecalcStyleDuration) / wall,
      messages: (messages - messagesBefore) / wall,
      kib: (bytes - bytesBefore) / wall / 1024,
      players,
    };
  } finally {
    await page.close();
  }
}

const clients = [
  ...(beforeBuild === null ? [] : [{ name: process.env.BEFORE, dist: beforeBuild.dist, legacy: [false] }]),
  { name: "this tree", dist: undefined, legacy: [true, false] },
];
const browser = await openBrowser({ width: 1400, height: 900 });
try {
  const rows = [];
  for (let round = 0; round < ROUNDS; round++) {
    for (const client of clients) {
      const served = await startServer(client.dist, 2 * client.legacy.length);
      try {
        for (const markers of [true, false]) {
          for (const legacy of client.legacy) rows.push({ round, client: client.name, ...(await measure(browser, served.url, legacy, markers)) });
        }
      } finally {
        await served.stop();
      }
    }
  }
  const percent = (share) => `${(share * 100).toFixed(1)} %`;
  console.log(`${PLAYERS} players moving, 2 snapshots/s, ${SECONDS} s measured per page after ${WARMUP_MS / 1000} s`);
  console.log("| round | client | protocol | survivors | main thread busy | script | style + layout | long tasks (longest) | messages/s | KiB/s (decompressed) | survivors tab |");
  console.log("|---|---|---|---|---|---|---|---|---|---|---|");
  for (const r of rows) {
    const cells = [r.round + 1, r.client, r.protocol, r.markers, percent(r.busy), percent(r.script), percent(r.layout), `${r.longTasks} (${r.longest.toFixed(0)} ms)`, r.messages.toFixed(1), r.kib.toFixed(1), r.players];
    console.log(`| ${cells.join(" | ")} |`);
  }
} finally {
  await browser.close();
  if (beforeBuild !== null) fs.rmSync(beforeBuild.folder, { recursive: true, force: true });
}
