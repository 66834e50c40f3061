// Browser test: the feed's protocol chosen and fallen back from, and what the live indicator says.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page, WebSocketRoute } from "playwright-core";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const line = (type: string, data: unknown) => JSON.stringify({ type, data });
/** One publication of the one-message-per-publication protocol. */
const publication = (...events: [string, unknown][]) => events.map(([type, data]) => line(type, data)).join("\n") + "\n";

/**
 * Records, in the page, the protocols each feed socket asked for and the one the server chose.
 * With `failNewer`, a socket asking for a protocol fails, as a browser fails the handshake of a
 * server that answers without one.
 */
async function recordSockets(page: Page, failNewer = false) {
  await page.addInitScript((failing) => {
    const seen: { asked: string[]; chosen?: string }[] = [];
    (window as unknown as { feedSockets: typeof seen }).feedSockets = seen;
    const Native = window.WebSocket;
    window.WebSocket = class extends Native {
      constructor(url: string | URL, protocols?: string | string[]) {
        super(failing && protocols !== undefined && protocols.length > 0 ? "ws://127.0.0.1:9/" : url, protocols);
        const entry: { asked: string[]; chosen?: string } = { asked: protocols === undefined ? [] : [protocols].flat() };
        seen.push(entry);
        this.addEventListener("open", () => (entry.chosen = this.protocol));
      }
    };
  }, failNewer);
}

const feedSockets = (page: Page) =>
  page.evaluate(() => (window as unknown as { feedSockets: { asked: string[]; chosen?: string }[] }).feedSockets);

const survivorRows = (page: Page) =>
  page.locator(".survivor-row").evaluateAll((rows) =>
    rows.map((row) => ({
      name: row.querySelector(".survivor-row-name")?.textContent,
      detail: row.querySelector(".muted")?.textContent?.split(" · ")[0],
      vehicle: row.querySelector(".status-dot") === null,
    })),
  );

const indicator = (page: Page) => page.locator(".connection").textContent();
const health = (page: Page) => page.locator(".status-health").textContent();

describe("the feed's protocol", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: false, publicPlayers: "exact" });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("asks the server for one message per publication and shows the live world with what it chose", async () => {
    const { page } = browser;
    await recordSockets(page);
    await page.goto(server.url);
    await eventually(async () => expect(await indicator(page)).toContain("LIVE LINK"));
    expect(await feedSockets(page)).toEqual([{ asked: ["wardmere.v2"], chosen: "wardmere.v2" }]);
    await server.ingest([{ id: "p-ana", username: "Ana", x: 12010, y: 6790, z: 0 }]);
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    await eventually(async () => expect(await survivorRows(page)).toEqual([{ name: "Ana", detail: "Hidden", vehicle: false }]));
    await server.ingest([{ id: "p-ana", username: "Ana", x: 12020, y: 6790, z: 0, vehicle: true }]);
    await eventually(async () => expect(await survivorRows(page)).toEqual([{ name: "Ana", detail: "Hidden", vehicle: true }]));
  });

  it("falls back to one event per message when the socket asking for the newer protocol fails", async () => {
    const page = await browser.context.newPage();
    await recordSockets(page, true);
    await page.goto(server.url);
    await eventually(async () => expect(await indicator(page)).toContain("LIVE LINK"));
    expect(await feedSockets(page)).toEqual([{ asked: ["wardmere.v2"] }, { asked: [], chosen: "" }]);
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    await server.ingest([{ id: "p-ana", username: "Ana", x: 12030, y: 6790, z: 0, vehicle: false }]);
    await eventually(async () => expect(await survivorRows(page)).toEqual([{ name: "Ana", detail: "Hidden", vehicle: false }]));
    await server.ingest([{ id: "p-ana", username: "Ana", x: 12040, y: 6790, z: 0, vehicle: true }]);
    await eventually(async () => expect(await survivorRows(page)).toEqual([{ name: "Ana", detail: "Hidden", vehicle: true }]));
    await page.close();
  });

  it("applies publications whose frames leave out what did not change", async () => {
    const page = await browser.context.newPage();
    let feed: WebSocketRoute | undefined;
    // A server of the newer protocol, played by the test: the page's socket gets the protocol it asked for.
    await page.routeWebSocket("**/ws", (socket) => {
      feed = socket;
    });
    await page.goto(server.url);
    await eventually(async () => expect(feed).toBeDefined());
    await eventually(async () => expect(await indicator(page)).toContain("LIVE LINK"));
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    const ana = { id: "p-ana", username: "Ana", x: 12010, y: 6790, z: 0, alive: true, vehicle: false, faction: "Reds", sessionStart: "", updatedAt: "" };
    const bo = { ...ana, id: "p-bo", username: "Bo", faction: "" };
    feed!.send(publication(["player.joined", ana], ["player.joined", bo], ["server.state", { playerCount: 2 }]));
    await eventually(async () =>
      expect(await survivorRows(page)).toEqual([
        { name: "Ana", detail: "Reds", vehicle: false },
        { name: "Bo", detail: "Hidden", vehicle: false },
      ]),
    );
    // The rest of Ana's record is what the page already has.
    feed!.send(publication(["player.state", { id: "p-ana", vehicle: true }], ["player.left", { id: "p-bo" }]));
    await eventually(async () => expect(await survivorRows(page)).toEqual([{ name: "Ana", detail: "Reds", vehicle: true }]));
    feed!.send(publication(["player.position", { id: "p-ana", x: 12100 }], ["player.state", { id: "p-ana", faction: null }]));
    await eventually(async () => expect(await survivorRows(page)).toEqual([{ name: "Ana", detail: "Hidden", vehicle: true }]));
    // After a leave the next frame is whole: nothing of the earlier frames comes back.
    feed!.send(publication(["player.left", { id: "p-ana" }]));
    await eventually(async () => expect(await survivorRows(page)).toEqual([]));
    feed!.send(publication(["player.state", { ...ana, faction: "Blues" }]));
    await eventually(async () => expect(await survivorRows(page)).toEqual([{ name: "Ana", detail: "Blues", vehicle: false }]));
    await page.close();
  });
});

describe("what the live indicator says", () => {
  let server: TestServer;
  let browser: Browser;
  let snapshots: ReturnType<typeof setInterval> | undefined;
  // A page of each test's own: a feed route set for one test must not reach the next.
  let page: Page;

  beforeAll(async () => {
    server = await TestServer.create({ demo: false, publicPlayers: "exact" });
    browser = await openBrowser();
  });

  beforeEach(async () => {
    page = await browser.context.newPage();
  });

  afterEach(async () => {
    clearInterval(snapshots);
    await page.close();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  /** Live snapshots twice a second, as a game server sends them. */
  const sendSnapshots = () => {
    let step = 0;
    snapshots = setInterval(() => {
      step++;
      void server.ingest([{ id: "p-ana", username: "Ana", x: 12000 + step, y: 6790, z: 0 }]).catch(() => {});
    }, 500);
  };
  const waitForShell = (shown: Page) => eventually(async () => expect(await shown.locator(".world-map").count()).toBe(1), 20_000);

  it("says how far behind the data is when the feed's messages come late, and live when they stop being late", async () => {
    let lateBy = 4000;
    await page.routeWebSocket("**/ws", (socket) => {
      const real = socket.connectToServer();
      real.onMessage((message) => {
        setTimeout(() => socket.send(message), lateBy);
      });
    });
    sendSnapshots();
    await page.goto(server.url);
    await eventually(async () => expect(await indicator(page)).toMatch(/^\d+ S BEHIND$/), 20_000);
    expect(await health(page)).toMatch(/^World data \d+ s behind$/);
    const [seconds] = (await indicator(page))!.split(" ");
    expect(Number(seconds)).toBeGreaterThanOrEqual(2);
    expect(Number(seconds)).toBeLessThanOrEqual(6);

    lateBy = 0;
    await eventually(async () => expect(await indicator(page)).toBe("LIVE LINK"), 20_000);
    expect(await health(page)).toBe("World connection healthy");
  });

  it("says reconnecting while the server answers but its feed does not open", async () => {
    let refusing = true;
    await page.routeWebSocket("**/ws", (socket) => (refusing ? socket.close() : socket.connectToServer()));
    await page.goto(server.url);
    await waitForShell(page);
    await eventually(async () => expect(await indicator(page)).toBe("RECONNECTING"));
    expect(await health(page)).toBe("Reconnecting to the map server");
    // Still so after a probe of the server had time to answer.
    await page.waitForTimeout(1500);
    expect(await indicator(page)).toBe("RECONNECTING");
    refusing = false;
    await eventually(async () => expect(await indicator(page)).toBe("LIVE LINK"), 20_000);
  });

  it("says the server is unreachable while it is stopped, and live once it is back", async () => {
    await page.goto(server.url);
    await eventually(async () => expect(await indicator(page)).toBe("LIVE LINK"), 20_000);
    await server.stop();
    await eventually(async () => expect(await indicator(page)).toBe("SERVER UNREACHABLE"));
    expect(await health(page)).toBe("Unable to reach the map server");
    await server.start();
    await eventually(async () => expect(await indicator(page)).toBe("LIVE LINK"), 30_000);
    expect(await health(page)).not.toBe("Unable to reach the map server");
  });

  it("shows the page's own message on a reload while the server is down, and the map once it is back", async () => {
    await page.goto(server.url);
    await waitForShell(page);
    // The shell is kept once the service worker has taken it in.
    await eventually(async () =>
      expect(await page.evaluate(async () => (await navigator.serviceWorker.ready) !== null && (await caches.match("/")) !== undefined)).toBe(true),
    );
    await server.stop();
    await page.reload();
    await eventually(async () => expect(await page.locator(".loading-screen").textContent()).toContain("Unable to reach the map server"), 20_000);
    await server.start();
    // The page retries by itself: no button is pressed.
    await waitForShell(page);
    await eventually(async () => expect(await indicator(page)).toBe("LIVE LINK"), 20_000);
  });
});
