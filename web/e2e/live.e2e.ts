// Browser test: the demo world, live snapshots, the loading screen and a server that goes away.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, drawnSurvivors, openBrowser, playerPositions, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const demoNames = ["Ash", "Ellis", "Joran", "Marlow", "Raven", "Scout"];

describe("demo world, live snapshots and a server that goes away", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, publicPlayers: "exact" });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("loads and shows six moving demo players on a live link", async () => {
    const { page } = browser;
    const requested: string[] = [];
    page.on("request", (request) => requested.push(request.url()));
    await page.goto(server.url);
    await eventually(async () => expect([...(await playerPositions(page)).keys()].sort()).toEqual(demoNames));
    await eventually(async () => expect(await page.locator(".connection").textContent()).toContain("LIVE LINK"));
    expect(await page.locator(".demo-pill").textContent()).toContain("DEMO SESSION");
    expect(await page.getByRole("tab", { name: "Survivors 6" }).count()).toBe(1);
    // Nothing comes from another origin: no map service, font or script (the loading worker's
    // script is a blob of the page's own origin).
    const ownOrigin = (url: string) => url.startsWith(`${server.url}/`) || url.startsWith(`blob:${server.url}/`) || url.startsWith("data:");
    expect(requested.filter((url) => !ownOrigin(url))).toEqual([]);

    const before = await playerPositions(page);
    await eventually(async () => {
      const after = await playerPositions(page);
      const moved = demoNames.filter((name) => {
        const a = before.get(name)!;
        const b = after.get(name)!;
        return Math.hypot(a.x - b.x, a.y - b.y) > 0.5;
      });
      expect(moved).toEqual(demoNames);
    }, 6000);
  });

  it("replaces the demo players with a live snapshot, showing names as text", async () => {
    const { page } = browser;
    const hostile = `<img src=x onerror="window.__injected=1">Bo`;
    await server.ingest([
      { id: "p-ana", username: "Ana", x: 12010, y: 6790, z: 0, health: 80 },
      { id: "p-bo", username: hostile, x: 11980, y: 6820, z: 0, vehicle: true },
    ]);
    await eventually(async () => expect([...(await playerPositions(page)).keys()].sort()).toEqual(["Ana", hostile].sort()));
    expect(await page.evaluate(() => (window as unknown as { __injected?: number }).__injected)).toBeUndefined();
    // The demo is over: the page reloaded the world, and without tiles the pill says so instead.
    await eventually(async () => expect(await page.locator(".demo-pill").textContent()).toContain("TILES NOT CONFIGURED"));
    // A vehicle shows on the dot.
    const drawn = new Map((await drawnSurvivors(page)).map((survivor) => [survivor.name, survivor.vehicle]));
    expect(drawn).toEqual(new Map([["Ana", false], [hostile, true]]));
    // A click on a drawn survivor opens it; a click beside it does not.
    const ana = (await playerPositions(page)).get("Ana")!;
    await page.mouse.click(ana.x + 40, ana.y - 40);
    expect(await page.locator(".detail-panel").count()).toBe(0);
    await page.mouse.click(ana.x + 3, ana.y - 3);
    await eventually(async () => expect(await page.locator(".detail-panel .detail-title").textContent()).toBe("Ana"));
    await page.keyboard.press("Escape");
  });

  it("says the server is unreachable while it is down and recovers when it returns", async () => {
    const { page } = browser;
    await server.stop();
    await eventually(async () => expect(await page.locator(".connection").textContent()).toContain("SERVER UNREACHABLE"));

    await server.start();
    await eventually(async () => expect(await page.locator(".connection").textContent()).toContain("LIVE LINK"), 20_000);
    // A fresh process starts in demo mode again; the reconnected page reloaded the world.
    await eventually(async () => expect([...(await playerPositions(page)).keys()].sort()).toEqual(demoNames));
    expect(await page.locator(".error-banner").count()).toBe(0);
  });
});

describe("loading screen", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("says the map server is unreachable and retries into the shell", async () => {
    const { page } = browser;
    // The page itself loads; its bootstrap request fails until the route is let through.
    await page.route("**/api/v1/bootstrap*", (route) => route.fulfill({ status: 502, body: "bad gateway" }));
    // The live feed's open loads the world too; once it has, only the button can.
    const feedOpened = new Promise<void>((resolve) => page.on("websocket", (socket) => socket.on("framereceived", () => resolve())));
    await page.goto(server.url);
    await eventually(async () => expect(await page.locator(".loading-screen").textContent()).toContain("Unable to reach the map server"));
    expect(await page.locator(".loading-error").textContent()).toBe("Request failed (502)");
    await feedOpened;

    await page.unroute("**/api/v1/bootstrap*");
    await page.getByRole("button", { name: "Retry connection" }).click();
    await eventually(async () => expect(await page.locator(".world-map").count()).toBe(1));
    expect(await page.locator(".loading-screen").count()).toBe(0);
  });

  it("keeps the newer world when a load sent before the feed opened answers after the feed's", async () => {
    const { page } = browser;
    // The feed's first attempt is refused (its socket asking for the newer protocol and the one
    // without), so the page loads without it and again when it opens.
    let attempts = 0;
    await page.routeWebSocket("**/ws", (socket) => {
      if (++attempts <= 2) return socket.close();
      socket.connectToServer();
    });
    let release = () => {};
    const released = new Promise<void>((resolve) => (release = resolve));
    let staleSent = () => {};
    const stale = new Promise<void>((resolve) => (staleSent = resolve));
    let loads = 0;
    // The load sent first answers last, with a world whose server is named otherwise.
    await page.route("**/api/v1/bootstrap*", async (route) => {
      if (++loads > 1) return route.continue();
      const response = await route.fetch();
      const document = await response.json();
      document.server.name = "Stale Server";
      await released;
      await route.fulfill({ response, json: document });
      staleSent();
    });
    await page.goto(server.url);
    await eventually(async () => expect(await page.locator(".server-name").count()).toBe(1));
    // Watched on every change of the page: the feed's next server state would soon hide it.
    await page.evaluate(() => {
      const seen = window as unknown as { staleShown: boolean };
      seen.staleShown = false;
      new MutationObserver(() => {
        if (document.querySelector(".server-name")?.textContent === "Stale Server") seen.staleShown = true;
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    release();
    await stale;
    // Time for the page to take in the late answer, were it to show it.
    await page.waitForTimeout(1500);
    expect(await page.evaluate(() => (window as unknown as { staleShown: boolean }).staleShown)).toBe(false);
    expect(loads).toBe(2);
    await page.unroute("**/api/v1/bootstrap*");
  });
});
