#!/usr/bin/env node
// Bytes on the wire for a first and a repeat page load in headless Chromium, over two worlds:
// demo mode without a catalog, and the 60,000-POI synthetic catalog. Each world opens a fresh
// browser (empty cache), loads the page until the map and its data are in (the bootstrap
// answered and the app rendered), then reloads it in the same browser, so that the shell is
// revalidated and the hashed assets come from the cache.
//
// Counted per HTTP response from CDP: Network.loadingFinished's encodedDataLength (headers and
// body as sent, compressed if it was) and the decoded body (the sum of Network.dataReceived).
// The live feed's WebSocket frames are not responses and are not counted.
//
// "before" reproduces what every load cost before answers were compressed and carried
// validators: the browser asks for identity (no compression) and its cache is disabled. It is
// the same server under different requests, not the old server.
//
// The server's embedded web client is what is measured (the build embeds web/dist as it was
// when the server was built: build the web client first, then the server).
//
//   node bench/web/page_bytes.mjs            (server from build/release/bin/server)
//   WARDMERE_SERVER=path TOP=8 node bench/web/page_bytes.mjs
import { TestServer, openBrowser } from "../../web/e2e/harness.mjs";
import { syntheticCatalog } from "./synthetic_catalog.mjs";
import { useServerBinary } from "./bench_server.mjs";

const POIS = 60_000;
const TOP = Number(process.env.TOP || 6);
// Requests the page makes after it rendered (tiles, icons) are let in before the count closes.
const SETTLE_MS = 1500;

useServerBinary("page_bytes");
process.env.WARDMERE_E2E_EMBEDDED = "1";

const worlds = [
  {
    name: "demo, no catalog",
    options: { demo: true, publicPlayers: "exact" },
    ready: async (page) => {
      await page.locator(".survivor-icon").first().waitFor({ timeout: 60_000 });
      await page.getByText("LIVE LINK").waitFor({ timeout: 60_000 });
    },
  },
  {
    name: `${POIS.toLocaleString("en-US")}-POI catalog`,
    options: { demo: false, catalog: syntheticCatalog(POIS) },
    // The blank search lists every place once the world is loaded.
    ready: async (page) => page.getByText(`${POIS} locations`).waitFor({ timeout: 120_000 }),
  },
];

const modes = [
  { name: "after", identity: false },
  { name: "before (identity, no cache)", identity: true },
];

/** Records every response of the page's loads through CDP; `take` gives those since the last take. */
async function watch(page) {
  const cdp = await page.context().newCDPSession(page);
  let requests = new Map();
  const entry = (id) => {
    if (!requests.has(id)) requests.set(id, { url: "", status: 0, encoding: "", cache: "", wire: 0, decoded: 0, done: false, acceptEncoding: "" });
    return requests.get(id);
  };
  cdp.on("Network.requestWillBeSent", (e) => (entry(e.requestId).url = e.request.url));
  cdp.on("Network.requestWillBeSentExtraInfo", (e) => {
    const header = Object.entries(e.headers).find(([name]) => name.toLowerCase() === "accept-encoding");
    entry(e.requestId).acceptEncoding = header?.[1] ?? "(none)";
  });
  cdp.on("Network.responseReceived", (e) => {
    const r = entry(e.requestId);
    // A revalidated answer shows here as the cached 200; its wire status comes with the extra info.
    if (r.status === 0) r.status = e.response.status;
    const header = Object.entries(e.response.headers).find(([name]) => name.toLowerCase() === "content-encoding");
    r.encoding = header?.[1] ?? "";
    if (e.response.fromDiskCache) r.cache = "disk cache";
  });
  cdp.on("Network.responseReceivedExtraInfo", (e) => (entry(e.requestId).status = e.statusCode));
  cdp.on("Network.requestServedFromCache", (e) => (entry(e.requestId).cache = "memory cache"));
  cdp.on("Network.dataReceived", (e) => (entry(e.requestId).decoded += e.dataLength));
  cdp.on("Network.loadingFinished", (e) => {
    const r = entry(e.requestId);
    r.wire = e.encodedDataLength;
    r.done = true;
  });
  await cdp.send("Network.enable");
  return {
    cdp,
    take() {
      const taken = [...requests.values()].filter((r) => r.done && r.url.startsWith("http"));
      requests = new Map();
      return taken;
    },
  };
}

/** Waits until the bootstrap answered and the world's view rendered, then for late requests. */
async function loaded(page, world, load) {
  const bootstrap = page.waitForResponse((response) => new URL(response.url()).pathname === "/api/v1/bootstrap", { timeout: 120_000 });
  await load();
  await bootstrap;
  await world.ready(page);
  await page.waitForLoadState("networkidle", { timeout: 10_000 }).catch(() => {});
  await page.waitForTimeout(SETTLE_MS);
}

const kb = (bytes) => (bytes / 1024).toFixed(1);
const results = [];
for (const world of worlds) {
  const testServer = await TestServer.create(world.options);
  try {
    for (const mode of modes) {
      const browser = await openBrowser({ width: 1400, height: 900 });
      try {
        const { page } = browser;
        const recorder = await watch(page);
        if (mode.identity) {
          await recorder.cdp.send("Network.setExtraHTTPHeaders", { headers: { "Accept-Encoding": "identity" } });
          await recorder.cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
        }
        await loaded(page, world, () => page.goto(`${testServer.url}/`));
        const first = recorder.take();
        await loaded(page, world, () => page.reload());
        const repeat = recorder.take();
        results.push({ world: world.name, mode: mode.name, first, repeat });
      } finally {
        await browser.close();
      }
    }
  } finally {
    await testServer.dispose();
  }
}

const total = (list, key) => list.reduce((sum, r) => sum + r[key], 0);
console.log("| world | load | responses | on the wire, KB | decoded bodies, KB |");
console.log("|---|---|---|---|---|");
for (const r of results) {
  for (const [load, list] of [["first", r.first], ["repeat", r.repeat]]) {
    console.log(`| ${r.world} | ${load}, ${r.mode} | ${list.length} | ${kb(total(list, "wire"))} | ${kb(total(list, "decoded"))} |`);
  }
}
console.log();
console.log(`The ${TOP} biggest responses of each load on the wire (bytes; the encoding is the answer's Content-Encoding, "from" where the browser took it):`);
for (const r of results) {
  for (const [load, list] of [["first", r.first], ["repeat", r.repeat]]) {
    const asked = list.find((x) => new URL(x.url).pathname === "/")?.acceptEncoding ?? "?";
    console.log();
    console.log(`${r.world}, ${load} load, ${r.mode} (the shell's request sent Accept-Encoding: ${asked}):`);
    console.log();
    console.log("| path | status | encoding | from | on the wire | decoded body |");
    console.log("|---|---|---|---|---|---|");
    for (const x of [...list].sort((a, b) => b.wire - a.wire || b.decoded - a.decoded).slice(0, TOP)) {
      const url = new URL(x.url);
      console.log(`| ${url.pathname}${url.search} | ${x.status} | ${x.encoding || "identity"} | ${x.cache || (x.status === 304 ? "revalidated" : "network")} | ${x.wire} | ${x.decoded} |`);
    }
  }
}
