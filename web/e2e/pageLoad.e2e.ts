// Browser test: the bootstrap arrives compressed and is decoded.
import { afterEach, describe, expect, it } from "vitest";
import { TestServer, openBrowser, waitForSurvivors, type Browser } from "./harness.mjs";
import { watchProblems } from "./problems";

describe("page load", () => {
  let server: TestServer | undefined;
  let browser: Browser | undefined;

  afterEach(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it.each([
    { mode: "demo", demo: true },
    { mode: "live", demo: false },
  ])("logs no error or warning and asks for nothing that fails, in $mode mode", async ({ demo }) => {
    server = await TestServer.create({ demo, publicPlayers: "exact" });
    if (!demo) await server.ingest([{ id: "p-1", username: "Ana", x: 12010, y: 6790, z: 0 }]);
    browser = await openBrowser();
    const { page } = browser;
    const { problems, paths } = watchProblems(page);
    await page.goto(server.url);
    await waitForSurvivors(page);
    await page.getByText("LIVE LINK").waitFor();
    // The browser asks for an icon after the load, when the page names none it can use.
    await page.waitForTimeout(1000);

    expect(problems).toEqual([]);
    expect(paths).not.toContain("/favicon.ico");
    const icon = await page.locator('link[rel="icon"]').getAttribute("href");
    expect(icon).toMatch(/^data:image\/svg\+xml,/);
  });

  it("receives the bootstrap gzip-compressed and decodes it", async () => {
    server = await TestServer.create({ demo: true, publicPlayers: "exact" });
    browser = await openBrowser();
    const { page } = browser;
    const bootstrap = page.waitForResponse((response) => new URL(response.url()).pathname === "/api/v1/bootstrap");
    await page.goto(server.url);
    const response = await bootstrap;
    await waitForSurvivors(page);

    expect(response.headers()["content-encoding"]).toBe("gzip");
    expect(response.headers()["vary"]).toBe("Accept-Encoding");
    const decoded = await response.body();
    const world = JSON.parse(decoded.toString("utf8")) as Record<string, unknown>;
    expect(Object.keys(world)).toEqual(expect.arrayContaining(["map", "players", "pois", "server"]));
    // What crossed the wire is the compressed body, smaller than the decoded
    // one (how much smaller depends on the world: without a catalog it is small).
    const { responseBodySize } = await response.request().sizes();
    expect(responseBodySize).toBe(Number(response.headers()["content-length"]));
    expect(responseBodySize).toBeLessThan(decoded.length);
  });
});
