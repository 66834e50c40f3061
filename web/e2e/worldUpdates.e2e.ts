// Browser test: which API paths the page fetches to keep its world current.
import fs from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const admin = { username: "warden", password: "e2e-admin-password" };
const ana = { id: "p-ana", username: "Ana", x: 12000, y: 6800, z: 0 };
const poi = (id: string, name: string, category: string, x: number, y: number) => ({ id, name, category, subtype: name, x, y, z: 0, source: "e2e", rooms: [], loot: [] });
const catalog = (pois: unknown[]) => ({ pois, metadata: { build: 42, formatVersion: 2 } });

/** The API paths the page asks for, from the moment it was made or last emptied. */
function apiRequests(page: Page): { since: () => string[] } {
  let asked: string[] = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith("/api/")) asked.push(url.pathname);
  });
  return {
    since: () => {
      const taken = asked.sort();
      asked = [];
      return taken;
    },
  };
}

/**
 * What the map shows: every badge and marker with its place on the screen, and every outline.
 * Two pages of the same size on the same view show the same world exactly when these agree.
 */
async function shown(page: Page): Promise<{ badges: string[]; outlines: string[] }> {
  return page.evaluate(() => {
    const badges = [...document.querySelectorAll(".leaflet-marker-pane > *")].map((element) => {
      const box = element.getBoundingClientRect();
      return `${element.getAttribute("title") ?? ""}|${element.textContent ?? ""}|${Math.round(box.x)},${Math.round(box.y)}`;
    });
    const outlines = [...document.querySelectorAll(".leaflet-overlay-pane path")].map((outline) => outline.getAttribute("d") ?? "");
    return { badges: badges.sort(), outlines: outlines.sort() };
  });
}

/** Waits until no request has been made for a while, so that a late one is counted too. */
const settle = (page: Page) => page.waitForTimeout(800);

describe("a page that keeps its world current", () => {
  let server: TestServer;
  let browser: Browser;
  let page: Page;
  let requests: { since: () => string[] };

  beforeAll(async () => {
    server = await TestServer.create({ demo: false, admin, catalog: catalog([poi("e2e:1", "Tool Shed", "Tools", 12100, 6750)]) });
    await server.ingest([ana]);
    browser = await openBrowser();
    page = browser.page;
    requests = apiRequests(page);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  /** A page opened afresh beside the first, with the same sign-in, shows what the first shows. */
  async function expectSameAsFreshLoad() {
    const fresh = await browser.context.newPage();
    try {
      await fresh.goto(server.url);
      await fresh.getByText("LIVE LINK").waitFor();
      await eventually(async () => expect(await shown(fresh)).toEqual(await shown(page)));
    } finally {
      await fresh.close();
    }
  }

  it("loads the world once as the page opens, and once more after a sign-in", async () => {
    await page.goto(server.url);
    await page.getByText("LIVE LINK").waitFor();
    await page.locator('.poi-icon[title="Tool Shed"]').waitFor();
    await settle(page);
    expect(requests.since()).toEqual(["/api/v1/bootstrap"]);

    await page.getByRole("button", { name: "Enter team code" }).click();
    const dialog = page.getByRole("dialog", { name: "Welcome back, survivor." });
    await dialog.getByRole("button", { name: "Admin sign in" }).click();
    await dialog.getByLabel("Username").fill(admin.username);
    await dialog.getByLabel("Password").fill(admin.password);
    await dialog.getByRole("button", { name: "Sign in as administrator" }).click();
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toContain(admin.username));
    await page.getByText("LIVE LINK").waitFor();
    await settle(page);
    expect(requests.since()).toEqual(["/api/v1/auth/login", "/api/v1/bootstrap"]);
  });

  it.each([
    {
      change: "a death reported by the game",
      fetched: ["/api/v1/deaths"],
      make: () => server.ingest([ana], { deaths: [{ id: "d-1", playerId: "p-bo", username: "Bo", x: 11950, y: 6850, z: 0, timestamp: new Date().toISOString() }] }),
    },
    {
      change: "a new safehouse reported by the game",
      fetched: ["/api/v1/safehouses"],
      make: () => server.ingest([ana], { safehouses: [{ id: "s-1", name: "Mill", owner: "Ana", x: 12050, y: 6700, z: 0, width: 20, height: 15, members: ["Ana"] }] }),
    },
    {
      change: "a faction reported by the game",
      fetched: ["/api/v1/factions"],
      make: () => server.ingest([ana], { factions: [{ id: "f-1", name: "North", members: ["Ana"] }] }),
    },
    { change: "a marker made by another client", fetched: ["/api/v1/markers"], make: () => createMarker(server, "Cache", 11900, 6780) },
  ])("fetches only the list that $change changed, and shows what a reload shows", async ({ fetched, make }) => {
    const before = await shown(page);
    await make();
    await eventually(async () => expect(requests.since()).toEqual(fetched));
    await settle(page);
    expect(requests.since()).toEqual([]);
    // Factions are not drawn; every other change is.
    if (fetched[0] !== "/api/v1/factions") await eventually(async () => expect(await shown(page)).not.toEqual(before));
    await expectSameAsFreshLoad();
  });

  it("loads the whole world again when the catalog changed, once", async () => {
    // A new file in one rename, as the indexer writes it; the server looks every ten seconds.
    const file = path.join(server.directory, "catalog.json");
    fs.writeFileSync(`${file}.new`, JSON.stringify(catalog([poi("e2e:1", "Tool Shed", "Tools", 12100, 6750), poi("e2e:2", "Diner", "Food", 11800, 6900)])));
    fs.renameSync(`${file}.new`, file);
    await page.locator('.poi-icon[title="Diner"]').waitFor({ timeout: 25_000 });
    await settle(page);
    expect(requests.since()).toEqual(["/api/v1/bootstrap"]);
    await expectSameAsFreshLoad();
  });

  it("loads the whole world once when the feed opens again after the server was away", async () => {
    await server.stop();
    await page.getByText("SERVER UNREACHABLE").waitFor();
    requests.since();
    await server.start();
    await page.getByText("LIVE LINK").waitFor({ timeout: 20_000 });
    await settle(page);
    expect(requests.since()).toEqual(["/api/v1/bootstrap"]);
  });
});

describe("a page watching the demo", () => {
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

  it("loads the whole world once when the first live snapshot replaces the demo", async () => {
    const { page } = browser;
    const requests = apiRequests(page);
    await page.goto(server.url);
    await page.getByText("LIVE LINK").waitFor();
    await page.locator(".demo-pill", { hasText: "DEMO SESSION" }).waitFor();
    await settle(page);
    expect(requests.since()).toEqual(["/api/v1/bootstrap"]);

    await server.ingest([ana]);
    await page.locator(".demo-pill", { hasText: "TILES NOT CONFIGURED" }).waitFor();
    await settle(page);
    expect(requests.since()).toEqual(["/api/v1/bootstrap"]);
  });
});

/** Signs in as the administrator from outside the browser and places a marker for the team. */
async function createMarker(server: TestServer, title: string, x: number, y: number): Promise<void> {
  const headers = { "Content-Type": "application/json", Origin: server.url };
  const login = await fetch(`${server.url}/api/v1/auth/login`, { method: "POST", headers, body: JSON.stringify(admin) });
  if (!login.ok) throw new Error(`sign-in answered ${login.status}`);
  const cookie = login.headers.getSetCookie().map((line) => line.split(";")[0]).join("; ");
  const made = await fetch(`${server.url}/api/v1/markers`, {
    method: "POST",
    headers: { ...headers, Cookie: cookie },
    body: JSON.stringify({ title, description: "", x, y, z: 0, type: "loot", visibility: "public" }),
  });
  if (!made.ok) throw new Error(`marker answered ${made.status}: ${await made.text()}`);
}
