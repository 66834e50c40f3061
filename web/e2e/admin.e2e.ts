// Browser test: an administrator's trail, sharing, waypoints, centring and deletion of selections.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const admin = { username: "warden", password: "e2e-admin-password" };

describe("administrator", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: false, admin, sampleSeconds: 1 });
    // Two samples a little over a second apart make a trail of two points.
    await server.ingest([{ id: "p-ana", username: "Ana", x: 12000, y: 6800, z: 0 }]);
    await new Promise((resolve) => setTimeout(resolve, 1200));
    await server.ingest([{ id: "p-ana", username: "Ana", x: 12040, y: 6830, z: 0 }]);
    browser = await openBrowser();
    await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("signs in, shows a player's trail, and shares, waypoints, centres on and deletes selections", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.getByRole("button", { name: "Enter team code" }).click();
    const dialog = page.getByRole("dialog", { name: "Welcome back, survivor." });
    await dialog.getByRole("button", { name: "Admin sign in" }).click();
    await dialog.getByLabel("Username").fill(admin.username);
    await dialog.getByLabel("Password").fill("wrong password");
    await dialog.getByRole("button", { name: "Sign in as administrator" }).click();
    await eventually(async () => expect(await dialog.getByRole("alert").textContent()).toBe("invalid credentials"));
    await dialog.getByLabel("Password").fill(admin.password);
    await dialog.getByRole("button", { name: "Sign in as administrator" }).click();
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toContain(admin.username));

    await page.getByRole("tab", { name: /^Survivors/ }).click();
    await page.locator(".survivor-row", { hasText: "Ana" }).click();
    const panel = page.locator(".detail-panel");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Ana"));
    expect(await panel.textContent()).toContain("Identifierp-ana");

    const trail = page.locator('path[stroke="#c9ba83"]');
    await panel.getByRole("button", { name: "Toggle recent movement trail" }).click();
    await eventually(async () => expect(await page.getByRole("status").textContent()).toContain("Recent trail shown on the map"));
    expect(await trail.count()).toBe(1);
    await panel.getByRole("button", { name: "Toggle recent movement trail" }).click();
    await eventually(async () => expect(await trail.count()).toBe(0));

    await panel.getByRole("button", { name: "Share" }).click();
    await eventually(async () => expect(await page.getByRole("status").textContent()).toContain("Copied to clipboard"));
    const shared = new URL(await page.evaluate(() => navigator.clipboard.readText()));
    expect(shared.searchParams.get("at")).toBe("12040,6830,0");
    expect(shared.searchParams.get("z")).toBe("0");

    // Every kind but players offers a waypoint: the demo-free world has none, so use a marker.
    await page.getByRole("button", { name: "Create marker" }).click();
    const markerDialog = page.getByRole("dialog", { name: "Mark the map." });
    expect(await markerDialog.locator("select[name=visibility] option").allTextContents()).toEqual(["Private", "Public", "Admin only"]);
    await markerDialog.getByLabel("X", { exact: true }).fill("11800");
    await markerDialog.getByLabel("Y", { exact: true }).fill("6700");
    await markerDialog.getByLabel("Title").fill("Rally point");
    await markerDialog.getByRole("button", { name: "Create marker" }).click();
    const flag = page.locator(".poi-icon .map-poi.shape-flag");
    await eventually(async () => expect(await flag.count()).toBe(1));
    await flag.click();
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Rally point"));
    await panel.getByRole("button", { name: "Set waypoint" }).click();
    await eventually(async () => expect(await page.getByRole("status").textContent()).toContain("Waypoint set. Straight-line reference only."));
    const banner = page.locator(".waypoint-banner");
    expect(await banner.textContent()).toBe("Waypoint 11,800 / 6,700 / 0");
    expect(await page.locator('path[stroke="#dfaa72"]').count()).toBe(1);

    // Centre brings the item back to the middle after the map was moved away.
    const stage = (await page.locator(".world-map").boundingBox())!;
    await page.mouse.move(stage.x + stage.width / 2, stage.y + stage.height - 120);
    await page.mouse.down();
    await page.mouse.move(stage.x + stage.width / 2 + 200, stage.y + stage.height - 120, { steps: 10 });
    await page.mouse.up();
    await eventually(async () => {
      const [map, item] = [(await page.locator(".world-map").boundingBox())!, (await flag.boundingBox())!];
      expect(Math.abs(item.x + item.width / 2 - (map.x + map.width / 2))).toBeGreaterThan(60);
    });
    await panel.getByRole("button", { name: "Centre" }).click();
    await eventually(async () => {
      const [map, item] = [(await page.locator(".world-map").boundingBox())!, (await flag.boundingBox())!];
      expect(Math.abs(item.x + item.width / 2 - (map.x + map.width / 2))).toBeLessThan(2);
      expect(Math.abs(item.y + item.height / 2 - (map.y + map.height / 2))).toBeLessThan(2);
    });

    await banner.getByRole("button", { name: "Clear waypoint" }).click();
    expect(await banner.count()).toBe(0);
    expect(await page.locator('path[stroke="#dfaa72"]').count()).toBe(0);

    // The marker's position travels as a link, and an administrator may delete the marker.
    await panel.getByRole("button", { name: "Share" }).click();
    await eventually(async () => expect(await page.getByRole("status").textContent()).toBe("Copied to clipboard"));
    const link = new URL(await page.evaluate(() => navigator.clipboard.readText()));
    expect([link.origin, link.searchParams.get("at"), link.searchParams.get("z")]).toEqual([server.url, "11800,6700,0", "0"]);
    await panel.getByRole("button", { name: "Delete" }).click();
    await eventually(async () => expect(await flag.count()).toBe(0));
    expect(await panel.count()).toBe(0);
    const markers = await page.evaluate(async () => (await (await fetch("/api/v1/bootstrap")).json()).markers);
    expect(markers).toEqual([]);
  });
});
