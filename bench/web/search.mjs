#!/usr/bin/env node
// Benchmark: location search time in the browser over a 60,000-POI catalog.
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
// (script time; a redraw runs in slices, so it is not one task). The window watched ends 300 ms
// after the completed list, or once the map's redraw for the new matches has completed when that
// is later.
//
// With TRACE=1 it also records a Chrome trace of each search (CDP) and lists, for each task of
// 50 ms or more on the page's main thread, what took its time (script, garbage collection,
// layout, paint), the longest kinds of event first, and how much of the task the thread spent on
// the CPU (on a busy machine, the rest is time the thread waited to be run), and the CPU time of
// the browser's busiest threads in the window. Each run also gives the time from the start of a
// page load to the listed places.
//
//   node bench/web/search.mjs            (server from build/release/bin/server)
//   WARDMERE_SERVER=path RUNS=5 node bench/web/search.mjs
//   TRACE=1 RUNS=3 node bench/web/search.mjs
//   BEFORE=<git revision> RUNS=65 node bench/web/search.mjs   (that revision's client instead)
import fs from "node:fs";
import { TestServer, openBrowser } from "../../web/e2e/harness.mjs";
import { syntheticCatalog } from "./synthetic_catalog.mjs";
import { buildRevision, buildWebClient, useServerBinary } from "./bench_server.mjs";

const POIS = Number(process.env.POIS || 60_000);
const RUNS = Number(process.env.RUNS || 5);
const WORD = "axe";
const SETTLE_MS = 300;
const TRACE = process.env.TRACE === "1";
const TRACE_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "disabled-by-default-v8.gc", "toplevel", "blink.user_timing"];

useServerBinary("search");

const revision = process.env.BEFORE ? buildRevision(process.env.BEFORE) : null;
if (revision === null) buildWebClient();

/** Watches the page: the last keystroke, completion of the list, long tasks. */
function instrument() {
  const state = { lastKey: 0, done: 0, from: 0, longTasks: [], redraws: [] };
  Object.defineProperty(window, "__bench", { value: state });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) state.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === "poi-layer") state.redraws.push({ start: entry.startTime, duration: entry.duration, completed: performance.now() });
  }).observe({ type: "measure" });
  window.addEventListener("keydown", () => (state.lastKey = performance.now()), true);
  // The list is complete when its caption shows (it reads "Searching locations…" until then).
  new MutationObserver(() => {
    if (state.done === 0 && state.lastKey > 0 && document.querySelector(".search-list .search-caption") !== null) state.done = performance.now();
  }).observe(document, { childList: true, subtree: true });
}

const testServer = await TestServer.create({ demo: false, catalog: syntheticCatalog(POIS), staticDir: revision?.dist });
const browser = await openBrowser({ width: 1400, height: 900 });
/** Starts a CDP trace of the page; the function it gives stops it and gives the trace events. */
async function startTrace(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Tracing.start", { transferMode: "ReturnAsStream", traceConfig: { includedCategories: TRACE_CATEGORIES } });
  return async () => {
    const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
    await cdp.send("Tracing.end");
    const { stream } = await complete;
    let text = "";
    for (;;) {
      const chunk = await cdp.send("IO.read", { handle: stream });
      text += chunk.base64Encoded ? Buffer.from(chunk.data, "base64").toString() : chunk.data;
      if (chunk.eof) break;
    }
    await cdp.send("IO.close", { handle: stream });
    await cdp.detach();
    const parsed = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : parsed.traceEvents;
  };
}

/**
 * The page's main-thread tasks of 50 ms or more between the marks the measure sets (from
 * before the first keystroke to the end of the window watched), each with its longest kinds of
 * event.
 */
function longTasksOf(events) {
  const main = events.find((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain");
  if (main === undefined) return { tasks: [], longestCpu: 0 };
  const markAt = (name) => events.find((e) => e.name === name && e.pid === main.pid)?.ts;
  const from = markAt("bench-from") ?? -Infinity;
  const to = markAt("bench-to") ?? Infinity;
  const onMain = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" && typeof e.dur === "number");
  const inWindow = onMain.filter((e) => e.name === "RunTask" && e.ts + e.dur >= from && e.ts <= to);
  const longestCpu = Math.max(0, ...inWindow.map((e) => (e.tdur ?? e.dur) / 1000));
  const busiest = inWindow.reduce((best, e) => ((e.tdur ?? e.dur) > (best?.tdur ?? best?.dur ?? -1) ? e : best), null);
  const tasks = inWindow.filter((e) => e.dur >= 50_000 || e === busiest);
  const described = tasks.map((task) => {
    const byName = new Map();
    for (const e of onMain) {
      if (e === task || e.ts < task.ts || e.ts + e.dur > task.ts + task.dur) continue;
      byName.set(e.name, (byName.get(e.name) ?? 0) + e.dur);
    }
    const parts = [...byName].sort((a, b) => b[1] - a[1]).slice(0, 6);
    const cpu = typeof task.tdur === "number" ? ` (${(task.tdur / 1000).toFixed(0)} ms on the CPU)` : "";
    return `${task === busiest ? "(most CPU) " : ""}${(task.dur / 1000).toFixed(0)} ms${cpu} at +${((task.ts - from) / 1000).toFixed(0)} ms: ${parts.map(([name, dur]) => `${name} ${(dur / 1000).toFixed(0)}`).join(", ")}`;
  });
  // CPU time of every thread of the browser in the window: on two cores the compositor, raster
  // and display threads compete with the main thread for the processors.
  const threadNames = new Map(events.filter((e) => e.ph === "M" && e.name === "thread_name").map((e) => [`${e.pid}:${e.tid}`, e.args?.name ?? "?"]));
  const cpuByThread = new Map();
  for (const e of events) {
    if (e.ph !== "X" || typeof e.dur !== "number" || e.ts + e.dur < from || e.ts > to) continue;
    if (e.name !== "RunTask" && e.name !== "ThreadControllerImpl::RunTask" && e.name !== "TaskGraphRunner::RunTask") continue;
    const name = threadNames.get(`${e.pid}:${e.tid}`) ?? "?";
    cpuByThread.set(name, (cpuByThread.get(name) ?? 0) + (e.tdur ?? e.dur) / 1000);
  }
  const threads = [...cpuByThread].sort((a, b) => b[1] - a[1]).slice(0, 6);
  described.push(`CPU time by thread in the window, ms: ${threads.map(([name, ms]) => `${name} ${ms.toFixed(0)}`).join(", ")}`);
  return { tasks: described, longestCpu };
}

const traces = [];
const measure = async (page, label) => {
  const stopTrace = TRACE ? await startTrace(page) : null;
  const box = page.getByRole("searchbox", { name: "Search map" });
  await page.evaluate(() => {
    Object.assign(window.__bench, { lastKey: 0, done: 0, from: performance.now() });
    performance.mark("bench-from");
  });
  await box.click();
  await box.pressSequentially(WORD, { delay: 60 });
  await page.waitForFunction(() => window.__bench.done > 0, undefined, { timeout: 60_000 });
  // The map redraws for the new matches after the list, in slices of its own. Polled by a timer,
  // not every frame, so that the wait asks the page for no frames of its own.
  await page.waitForFunction(
    (settle) => {
      const s = window.__bench;
      return performance.now() >= s.done + settle && s.redraws.some((r) => r.start >= s.done);
    },
    SETTLE_MS,
    { timeout: 60_000, polling: 50 },
  );
  const state = await page.evaluate(() => {
    const s = window.__bench;
    const to = performance.now();
    performance.mark("bench-to");
    const during = s.longTasks.filter((t) => t.start + t.duration >= s.from && t.start <= to);
    const redraws = s.redraws.filter((t) => t.start >= s.from && t.start <= to);
    return {
      wait: s.done - s.lastKey,
      longest: Math.max(0, ...during.map((t) => t.duration)),
      redraw: Math.max(0, ...redraws.map((t) => t.duration)),
      redrawCompleted: s.redraws.find((r) => r.start >= s.done).completed - s.done,
    };
  });
  const results = await page.locator(".search-list .search-caption .muted").first().innerText();
  const trace = stopTrace === null ? null : longTasksOf(await stopTrace());
  if (trace !== null) traces.push({ label, tasks: trace.tasks });
  return { ...state, results, longestCpu: trace?.longestCpu ?? 0 };
};

const rows = { cold: [], warm: [] };
/** Milliseconds from the start of each page load to the listed places. */
const listedAfter = [];
try {
  const { page } = browser;
  await page.addInitScript(instrument);
  for (let run = 0; run < RUNS; run++) {
    const opened = Date.now();
    await page.goto(`${testServer.url}/`);
    // The first (blank) search lists every place once the world is loaded.
    await page.getByText(`${POIS} locations`).waitFor({ timeout: 60_000 });
    listedAfter.push(Date.now() - opened);
    const cold = await measure(page, `load ${run + 1}, cold`);
    await page.getByRole("button", { name: "Clear search" }).click();
    await page.getByText(`${POIS} locations`).waitFor({ timeout: 60_000 });
    const warm = await measure(page, `load ${run + 1}, warm`);
    rows.cold.push(cold);
    rows.warm.push(warm);
  }
} finally {
  await browser.close();
  await testServer.dispose();
  if (revision !== null) fs.rmSync(revision.folder, { recursive: true, force: true });
}

const fmt = (values) => values.map((v) => v.toFixed(0)).join(", ");
console.log(`client: ${process.env.BEFORE ? `revision ${process.env.BEFORE}` : "this tree"}; POIs in catalog: ${POIS}; word "${WORD}" typed with 60 ms between keys; ${RUNS} page loads`);
console.log(`page load to the listed places (the world loaded), ms: ${fmt(listedAfter)}`);
for (const [name, list] of Object.entries(rows)) {
  console.log(`${name} search (${list[0].results}):`);
  console.log(`  last keystroke to completed list, ms (120 ms of it the typing pause): ${fmt(list.map((r) => r.wait))}`);
  console.log(`  longest long task from the first keystroke to ${SETTLE_MS} ms after the completed list or the completed redraw, ms: ${fmt(list.map((r) => r.longest))}`);
  console.log(`  loads with a task of 50 ms or more in that window: ${list.filter((r) => r.longest >= 50).length} of ${list.length}`);
  console.log(`  slowest POI-layer redraw meanwhile, ms: ${fmt(list.map((r) => r.redraw))}`);
  console.log(`  the map's redraw for the new matches completed, ms after the completed list: ${fmt(list.map((r) => r.redrawCompleted))}`);
  if (TRACE) console.log(`  most CPU time of one main-thread task in that window (trace), ms: ${fmt(list.map((r) => r.longestCpu))}`);
}
if (TRACE) {
  console.log("main-thread tasks of 50 ms or more, and the one with the most CPU time, in the traces (event kinds by total time, ms; nested events count in their parents too):");
  for (const { label, tasks } of traces) {
    console.log(`  ${label}: ${tasks.length === 0 ? "none" : ""}`);
    for (const task of tasks) console.log(`    ${task}`);
  }
}
