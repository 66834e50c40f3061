// Browser test: what a signed-in team sees and does, markers and shortcuts.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { TestServer, drawnSurvivors, openBrowser, playerPositions, type Browser, type SnapshotPlayer } from "./harness.mjs";
import { eventually } from "./wait";

const teamCode = "e2e-team-code-42";
const roster: SnapshotPlayer[] = [
  { id: "p-ana", username: "Ana", x: 12010, y: 6790, z: 0, faction: "North" },
  { id: "p-bo", username: "Bo", x: 11950, y: 6850, z: 0 },
  { id: "p-cy", username: "Cy", x: 12060, y: 6760, z: 0, health: 50 },
];

describe("team access", () => {
  let server: TestServer;
  let browser: Browser;
  let keepAlive: ReturnType<typeof setInterval>;
  /** What the game side reports now; resent every few seconds. */
  let players = roster;

  beforeAll(async () => {
    server = await TestServer.create({ demo: false, publicPlayers: "hidden", playerSeeAll: true, teamCode });
    await server.ingest(players);
    // Players go offline when snapshots stop for 15 seconds; keep the feed fresh.
    keepAlive = setInterval(() => void server.ingest(players).catch(() => undefined), 3000);
    browser = await openBrowser();
  });

  afterAll(async () => {
    clearInterval(keepAlive);
    await browser?.close();
    await server?.dispose();
  });

  beforeEach(async () => {
    // Every scenario starts anonymous.
    await browser.context.clearCookies();
    await browser.page.goto(server.url);
    await eventually(async () => expect(await browser.page.locator(".world-map").count()).toBe(1));
  });

  it("shows the team more than an anonymous viewer", async () => {
    const { page } = browser;
    await page.getByRole("tab", { name: /^Survivors/ }).click();
    await eventually(async () => expect(await page.locator(".explorer-content").textContent()).toContain("Enter your team code to see everyone’s live position."));
    expect(await drawnSurvivors(page)).toEqual([]);

    await page.getByRole("button", { name: "Enter team code" }).click();
    const dialog = page.getByRole("dialog", { name: "Welcome back, survivor." });
    await dialog.getByLabel("Team access code").fill("not-the-code");
    await dialog.getByRole("button", { name: "Open team map" }).click();
    await eventually(async () => expect(await dialog.getByRole("alert").textContent()).toBe("invalid team code"));

    await dialog.getByLabel("Team access code").fill(teamCode);
    await dialog.getByRole("button", { name: "Open team map" }).click();
    await eventually(async () => expect([...(await playerPositions(page)).keys()].sort()).toEqual(["Ana", "Bo", "Cy"]));
    expect(await dialog.count()).toBe(0);
    expect(await page.locator(".account-button").textContent()).toBe("TMTeam access");
    expect(await page.getByRole("tab", { name: "Survivors 3" }).count()).toBe(1);

    // The feed was reopened for the team: moves arrive live, without a reload of the world.
    const before = (await playerPositions(page)).get("Ana")!;
    players = roster.map((p) => (p.id === "p-ana" ? { ...p, x: p.x + 200 } : p));
    await server.ingest(players);
    await eventually(async () => expect((await playerPositions(page)).get("Ana")!.x).toBeGreaterThan(before.x + 50));
    players = roster;
    await server.ingest(players);

    // Signing out hides them again, through a fresh world and a fresh feed.
    await page.locator(".account-button").click();
    await eventually(async () => expect(await drawnSurvivors(page)).toEqual([]));
    expect(await page.locator(".account-button").textContent()).toBe("Enter team code");
  });

  it("creates a marker at the map centre and deletes it again", async () => {
    const { page } = browser;
    await page.getByRole("button", { name: "Create marker" }).click();
    // Not signed in: the sign-in dialog comes first.
    const signIn = page.getByRole("dialog", { name: "Welcome back, survivor." });
    await signIn.getByLabel("Team access code").fill(teamCode);
    await signIn.getByRole("button", { name: "Open team map" }).click();
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toContain("Team access"));

    await page.getByRole("button", { name: "Create marker" }).click();
    const dialog = page.getByRole("dialog", { name: "Mark the map." });
    // The middle of the map the explorer leaves in sight: the explorer's 310 px and its 12 px
    // margin move it 161 px right of the map's centre (12000, 6800), 322 squares at zoom -1.
    expect(await dialog.getByLabel("X", { exact: true }).inputValue()).toBe("12322");
    expect(await dialog.getByLabel("Y", { exact: true }).inputValue()).toBe("6800");
    expect(await dialog.locator("select[name=visibility] option").allTextContents()).toEqual(["Team account only", "Public"]);
    // Away from the players, who are drawn above every other marker.
    await dialog.getByLabel("X", { exact: true }).fill("12300.5");
    await dialog.getByLabel("Title").fill("Cache <b>here</b>");
    await dialog.getByLabel("Notes").fill("Two crates");
    await dialog.getByRole("button", { name: "Create marker" }).click();
    await eventually(async () => expect(await page.getByRole("status").textContent()).toContain("Marker added to your map"));
    expect(await dialog.count()).toBe(0);

    const flag = page.locator(".poi-icon .map-poi.shape-flag");
    await eventually(async () => expect(await flag.count()).toBe(1));
    await flag.click();
    const panel = page.locator(".detail-panel");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Cache <b>here</b>"));
    expect(await panel.textContent()).toContain("Two crates");
    expect(await panel.locator(".detail-coordinates").textContent()).toContain("12,301 / 6,800 / 0");
    await panel.getByRole("button", { name: "Delete" }).click();
    await eventually(async () => expect(await flag.count()).toBe(0));
    expect(await panel.count()).toBe(0);

    await page.locator(".account-button").click();
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toBe("Enter team code"));
  });

  it("focuses the search box on / and Ctrl+K, and Escape closes what is open", async () => {
    const { page } = browser;
    const search = page.getByRole("searchbox", { name: "Search map" });
    await page.locator(".world-map").click();
    await page.keyboard.press("/");
    expect(await search.evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await search.inputValue()).toBe("");
    // Inside a text input the keys type as usual.
    await page.keyboard.press("/");
    expect(await search.inputValue()).toBe("/");
    await search.fill("");

    await page.locator(".world-map").click();
    await page.keyboard.press("Control+k");
    expect(await search.evaluate((input) => input === document.activeElement)).toBe(true);

    // A check box is no text field: the shortcut still applies there.
    await page.getByRole("tab", { name: "Layers" }).click();
    await page.getByRole("checkbox", { name: "Town names" }).focus();
    await page.keyboard.press("/");
    expect(await search.evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await search.inputValue()).toBe("");

    await page.getByRole("button", { name: "Enter team code" }).click();
    expect(await page.getByRole("dialog").count()).toBe(1);
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);
  });
});
