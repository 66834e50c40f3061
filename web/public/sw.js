// The page's service worker: keeps the page's shell (its HTML and the assets it names) so that a
// reload while the map server is down still shows the page, which then says so and retries.
// Nothing else is kept: API answers, tiles and the live feed always go to the server.
const SHELL_CACHE = "wardmere-shell";
const SHELL = "/";

self.addEventListener("install", (event) => {
  event.waitUntil(fetch(SHELL, { cache: "no-cache" }).then(keepShell).catch(() => {}));
  self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === "navigate") event.respondWith(navigation(event));
  else if (url.pathname.startsWith("/assets/")) event.respondWith(asset(request));
});

/**
 * The server's page when it answers, else the kept shell (every route of the page shows the
 * shell); a proxy's error page in front of a stopped server counts as no answer.
 */
async function navigation(event) {
  let response;
  try {
    response = await fetch(event.request);
  } catch (failure) {
    return (await keptShell()) ?? Promise.reject(failure);
  }
  if (response.ok) event.waitUntil(keepShell(response.clone()).catch(() => {}));
  if (response.status >= 500) return (await keptShell()) ?? response;
  return response;
}

function keptShell() {
  return caches.open(SHELL_CACHE).then((cache) => cache.match(SHELL));
}

/** Asset names carry their content's hash, so a kept one is always right. */
async function asset(request) {
  const kept = await caches.open(SHELL_CACHE).then((cache) => cache.match(request));
  return kept ?? fetch(request);
}

/** Keeps this shell and the assets it names, and drops those of older builds. */
async function keepShell(response) {
  if (!response.ok || !isHtml(response)) return;
  const html = await response.clone().text();
  const assets = [...new Set([...html.matchAll(/(?:src|href)="(\/assets\/[^"]+)"/g)].map((match) => match[1]))];
  const cache = await caches.open(SHELL_CACHE);
  const missing = [];
  for (const name of assets) if ((await cache.match(name)) === undefined) missing.push(name);
  // The assets first: a kept shell must never name an asset that is not kept.
  await cache.addAll(missing);
  await cache.put(SHELL, response);
  const wanted = new Set([SHELL, ...assets].map((name) => new URL(name, self.location.origin).href));
  for (const kept of await cache.keys()) if (!wanted.has(kept.url)) await cache.delete(kept);
}

function isHtml(response) {
  return (response.headers.get("Content-Type") ?? "").startsWith("text/html");
}
