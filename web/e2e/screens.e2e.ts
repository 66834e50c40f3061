// Browser test: the screens of the demo world, its panels, dialogs and their texts.
import fs from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, openBrowser, waitForSurvivors, type Browser } from "./harness.mjs";
import { eventually } from "./wait";

const teamCode = "e2e-team-code-7";
const admin = { username: "warden", password: "e2e-admin-password" };
const catalog = JSON.parse(fs.readFileSync(path.resolve(import.meta.dirname, "..", "..", "data", "demo-catalog.json"), "utf8"));

async function signInTeam(page: Page) {
  await page.getByRole("button", { name: "Enter team code" }).click();
  const dialog = page.getByRole("dialog", { name: "Welcome back, survivor." });
  await dialog.getByLabel("Team access code").fill(teamCode);
  await dialog.getByRole("button", { name: "Open team map" }).click();
  await eventually(async () => expect(await page.locator(".account-button").textContent()).toBe("TMTeam access"));
}

/** The label → value pairs of the open detail panel. */
async function panelPairs(page: Page): Promise<Record<string, string>> {
  const pairs = await page.locator(".detail-panel .pair").evaluateAll((rows) =>
    rows.map((row) => [row.querySelector("dt")?.textContent ?? "", row.querySelector("dd")?.textContent ?? ""]),
  );
  return Object.fromEntries(pairs);
}

describe("screens of the demo world", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, publicPlayers: "exact", teamCode, admin, catalog });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("serves the page head and the demo texts", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await waitForSurvivors(page);
    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      title: document.title,
      viewport: document.querySelector('meta[name="viewport"]')?.getAttribute("content"),
      theme: document.querySelector('meta[name="theme-color"]')?.getAttribute("content"),
      description: document.querySelector('meta[name="description"]')?.getAttribute("content"),
      scripts: [...document.querySelectorAll("script")].map((s) => `${s.type} ${new URL(s.src).pathname.startsWith("/assets/")}`),
      sheets: [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => new URL((l as HTMLLinkElement).href).pathname.startsWith("/assets/")),
      body: [...document.body.children].filter((e) => e.tagName !== "SCRIPT").map((e) => e.id),
    }));
    expect(head).toEqual({
      lang: "en",
      charset: "UTF-8",
      title: "Cindervale · Wardmere",
      viewport: "width=device-width, initial-scale=1.0",
      theme: "#151917",
      description: "Your Project Zomboid world, connected. Live survivors, world locations, and survival intelligence.",
      scripts: ["module true"],
      sheets: [true],
      body: ["root"],
    });

    // The subtitle stands beside the link, so that the link's name holds all the text it shows.
    expect(await page.getByRole("link", { name: "Cindervale home" }).textContent()).toBe("CINDERVALE.");
    expect(await page.locator(".brand").textContent()).toBe("CINDERVALE.PROJECT ZOMBOID · LIVE ATLAS");
    // The count comes with the snapshot's closing state frame, which may land just after the markers.
    await expect.poll(() => page.locator(".server-heading").textContent()).toBe("E2E World6 / 64 survivors online");
    expect(await page.locator(".pills").textContent()).toBe("Knox CountryBUILD 42DEMO SESSIONIllustrative terrain · not game-world tiles");
    expect(await page.locator(".credit").textContent()).toBe("ORIGINAL DEMO CARTOGRAPHY · WARDMERE");
    expect(await page.locator(".status-bar").textContent()).toBe(
      "Demo intelligence feedSample positions & loot · connect your server for live intelligenceSURVIVAL IS A TEAM EFFORT",
    );
    expect(await page.locator(".legend").textContent()).toBe("SurvivorPoint of interestDeath");
    expect(await page.getByRole("region", { name: "Explorer content" }).getAttribute("tabindex")).toBe("0");
    expect(await page.getByRole("searchbox", { name: "Search map" }).getAttribute("placeholder")).toBe("Search places, survivors, loot…");
    for (const [name, tip] of [
      ["Zoom in", "Zoom in"],
      ["Zoom out", "Zoom out"],
      ["Reset map view", "Reset map view"],
      ["Create marker", "Create marker at map centre"],
    ]) {
      expect(await page.getByRole("button", { name, exact: true }).getAttribute("title")).toBe(tip);
    }
  });

  it("keeps the floor buttons within -32 and 31", async () => {
    const { page } = browser;
    const value = page.locator(".floor-value");
    const up = page.getByRole("button", { name: "Floor up" });
    const down = page.getByRole("button", { name: "Floor down" });
    await page.goto(server.url);
    expect(await value.textContent()).toBe("Ground floor");
    await up.click();
    expect(await value.textContent()).toBe("Floor 1");
    await eventually(async () => expect(new URL(page.url()).searchParams.get("z")).toBe("1"));

    await page.goto(`${server.url}/?z=30`);
    expect([await value.textContent(), await up.isDisabled(), await down.isDisabled()]).toEqual(["Floor 30", false, false]);
    await up.click();
    expect([await value.textContent(), await up.isDisabled(), await down.isDisabled()]).toEqual(["Floor 31", true, false]);

    await page.goto(`${server.url}/?z=-31`);
    await down.click();
    expect([await value.textContent(), await up.isDisabled(), await down.isDisabled()]).toEqual(["Floor -32", false, true]);
  });

  it("shows a survivor, a death and a safehouse in the detail panel", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await page.getByRole("tab", { name: "Survivors 6" }).click();
    await page.locator(".survivor-row", { hasText: "Joran" }).click();
    const panel = page.locator(".detail-panel");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Joran"));
    expect(await panel.locator(".detail-tag").textContent()).toBe("SURVIVOR SIGNAL");
    expect(await panel.locator(".eyebrow").allTextContents()).toEqual(["ONLINE SURVIVOR", "SURVIVOR INTELLIGENCE"]);
    expect(Object.keys(await panelPairs(page))).toEqual(["Status", "Faction", "Session", "Movement", "Health", "Last signal"]);
    expect((await panelPairs(page)).Faction).toBe("Tavrin");
    expect(await panel.getByRole("button").allTextContents()).toEqual(["", "", "Follow survivor", "Centre", "Share"]);
    await panel.getByRole("button", { name: "Follow survivor" }).click();
    expect(await page.locator(".follow-banner").textContent()).toBe("FollowingJoran");
    expect(await panel.getByRole("button", { name: "Stop following" }).count()).toBe(1);
    await page.locator(".follow-banner").click();
    expect(await page.locator(".follow-banner").count()).toBe(0);

    // Overlay badges carry no hover title, unlike POI markers; players and groups may sit on them.
    const glyph = (shape: string) => page.locator(`.poi-icon:not([title]) .map-poi.shape-${shape}`);
    await glyph("skull").dispatchEvent("click");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Ellis"));
    expect(await panel.locator(".detail-tag").textContent()).toBe("LAST KNOWN LOCATION");
    expect(await panel.locator(".warning").textContent()).toBe("A survivor's story ended here.");
    const death = await panelPairs(page);
    expect(death.Cause).toBe("Sample encounter");
    expect(death.Reported).toMatch(/\d{4}.*\d{1,2}:\d{2}:\d{2}/);
    expect(await panel.getByRole("button").allTextContents()).toEqual(["", "", "Set waypoint", "Centre", "Share"]);

    await glyph("lock").dispatchEvent("click");
    await eventually(async () => expect(await panel.locator(".detail-title").textContent()).toBe("Riverside refuge · Sample"));
    expect(await panel.locator(".eyebrow").allTextContents()).toEqual(["SAFEHOUSE", "SAFEHOUSE INTELLIGENCE"]);
    expect(await panelPairs(page)).toEqual({ Owner: "Joran", Faction: "Tavrin", Bounds: "95 × 70 tiles", Members: "Joran, Raven, Ash" });
    expect(await panel.locator(".detail-coordinates").textContent()).toBe("11,880 / 6,660 / 0");

    // The toast stays for a few seconds, then goes by itself.
    await panel.getByRole("button", { name: "Set waypoint" }).click();
    const toast = page.getByRole("status");
    await eventually(async () => expect(await toast.textContent()).toBe("Waypoint set. Straight-line reference only."));
    await page.waitForTimeout(2500);
    expect(await toast.textContent()).toBe("Waypoint set. Straight-line reference only.");
    await eventually(async () => expect(await toast.textContent()).toBe(""), 3000);

    await panel.getByRole("button", { name: "Close details" }).click();
    expect(await panel.count()).toBe(0);
  });

  it("offers the sign-in fields with their attributes, busy state and refusals", async () => {
    const { page } = browser;
    await page.context().clearCookies();
    await page.goto(server.url);
    const opener = page.getByRole("button", { name: "Enter team code" });
    await opener.click();
    const dialog = page.getByRole("dialog", { name: "Welcome back, survivor." });
    const field = (label: string) =>
      dialog.getByLabel(label, { exact: true }).evaluate((input: HTMLInputElement) => ({
        name: input.name,
        type: input.type,
        autocomplete: input.getAttribute("autocomplete"),
        required: input.required,
        maxLength: input.maxLength,
        focused: input === document.activeElement,
        checked: input.checked,
      }));
    expect(await dialog.getByRole("button", { name: "Team access" }).getAttribute("aria-pressed")).toBe("true");
    expect(await field("Team access code")).toEqual({
      name: "code",
      type: "password",
      autocomplete: "current-password",
      required: true,
      maxLength: 72,
      focused: true,
      checked: false,
    });
    expect(await field("Remember this device for 30 days")).toMatchObject({ name: "remember", type: "checkbox", checked: true });
    expect(await dialog.locator(".note").textContent()).toBe("One shared team account. Team markers can be viewed and edited by everyone using this code.");

    // While the server thinks, the button waits; its refusal then shows in the form.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/api/v1/auth/team", async (route) => {
      await held;
      await route.continue();
    });
    await dialog.getByLabel("Team access code").fill("not-the-code");
    await dialog.getByRole("button", { name: "Open team map" }).click();
    const submit = dialog.locator("button[type=submit]");
    await eventually(async () => expect(await submit.textContent()).toBe("Please wait…"));
    expect(await submit.isDisabled()).toBe(true);
    release();
    await eventually(async () => expect(await dialog.getByRole("alert").textContent()).toBe("invalid team code"));
    expect([await submit.textContent(), await submit.isDisabled()]).toEqual(["Open team map", false]);
    await page.unroute("**/api/v1/auth/team");

    // The other mode clears the error and focuses its first field.
    await dialog.getByRole("button", { name: "Admin sign in" }).click();
    expect(await dialog.getByRole("alert").count()).toBe(0);
    expect(await dialog.getByRole("button", { name: "Admin sign in" }).getAttribute("aria-pressed")).toBe("true");
    expect(await dialog.locator("p.muted").textContent()).toBe("Sign in with your map administrator account.");
    expect(await field("Username")).toEqual({
      name: "username",
      type: "text",
      autocomplete: "username",
      required: true,
      maxLength: 80,
      focused: true,
      checked: false,
    });
    expect(await field("Password")).toEqual({
      name: "password",
      type: "password",
      autocomplete: "current-password",
      required: true,
      maxLength: 72,
      focused: false,
      checked: false,
    });
    expect(await dialog.locator(".note").textContent()).toBe("Administrator access is separate from your team code.");

    // The page behind takes no focus; closing gives the focus back to the button that opened the dialog.
    const searchBox = page.getByRole("searchbox", { name: "Search map" });
    expect(await searchBox.evaluate((input) => (input.focus(), input === document.activeElement))).toBe(false);
    await dialog.getByRole("button", { name: "Close dialog" }).click();
    expect(await dialog.count()).toBe(0);
    expect(await opener.evaluate((button) => button === document.activeElement)).toBe(true);

    // A press on the backdrop outside the dialog closes it too.
    await opener.click();
    await page.mouse.click(4, 200);
    expect(await dialog.count()).toBe(0);
  });

  it("offers an administrator every marker field and the admin-only choice", async () => {
    const { page } = browser;
    await page.context().clearCookies();
    await page.goto(server.url);
    await page.getByRole("button", { name: "Enter team code" }).click();
    const signIn = page.getByRole("dialog", { name: "Welcome back, survivor." });
    await signIn.getByRole("button", { name: "Admin sign in" }).click();
    await signIn.getByLabel("Username").fill(admin.username);
    await signIn.getByLabel("Password").fill(admin.password);
    await signIn.getByRole("button", { name: "Sign in as administrator" }).click();
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toBe(`wa${admin.username}`));

    await page.getByRole("button", { name: "Create marker" }).click();
    const dialog = page.getByRole("dialog", { name: "Mark the map." });
    const fields = await dialog.locator("input, textarea, select").evaluateAll((elements) =>
      elements.map((e) => {
        const field = e as HTMLInputElement;
        return [field.name, field.type, field.required, field.maxLength, field.getAttribute("step"), field === document.activeElement];
      }),
    );
    expect(fields).toEqual([
      ["title", "text", true, 100, null, true],
      ["description", "textarea", false, 1000, null, false],
      ["x", "number", true, -1, "any", false],
      ["y", "number", true, -1, "any", false],
      ["type", "select-one", false, undefined, null, false],
      ["visibility", "select-one", false, undefined, null, false],
    ]);
    expect(await dialog.locator("textarea").getAttribute("rows")).toBe("2");
    expect(await dialog.locator("select[name=type] option").allTextContents()).toEqual([
      "Base",
      "Loot",
      "Danger",
      "Vehicle",
      "Meeting Point",
      "Cleared",
      "Needs Looting",
      "Custom",
    ]);
    const visibility = await dialog.locator("select[name=visibility] option").evaluateAll((options) =>
      options.map((o) => `${(o as HTMLOptionElement).value}:${o.textContent}`),
    );
    expect(visibility).toEqual(["private:Private", "public:Public", "admin-only:Admin only"]);
    expect(await dialog.locator("select[name=visibility]").inputValue()).toBe("private");
    expect(await dialog.locator(".note").textContent()).toBe("Ground floor · visibility is enforced by the server");
    await dialog.getByRole("button", { name: "Close dialog" }).click();
    expect(await dialog.count()).toBe(0);
    await page.locator(".account-button").click();
    await eventually(async () => expect(await page.locator(".account-button").textContent()).toBe("Enter team code"));
  });

  it("turns transitions and animations off when asked for reduced motion", async () => {
    const { page } = browser;
    await page.goto(server.url);
    // Moving players glide from one report to the next (the demo reports once a second): within
    // a second the fastest survivor is drawn at several places; with reduced motion it jumps at
    // a report, so at two at most.
    await waitForSurvivors(page);
    const places = () =>
      page.evaluate(async () => {
        const canvas = document.querySelector(".survivor-layer") as unknown as { survivors: () => { name: string; x: number; y: number }[] };
        const seen = new Map<string, Set<string>>();
        const until = performance.now() + 1000;
        while (performance.now() < until) {
          await new Promise(requestAnimationFrame);
          for (const { name, x, y } of canvas.survivors()) {
            if (!seen.has(name)) seen.set(name, new Set());
            seen.get(name)!.add(`${x.toFixed(1)},${y.toFixed(1)}`);
          }
        }
        return Math.max(...[...seen.values()].map((places) => places.size));
      });
    await page.emulateMedia({ reducedMotion: "no-preference" });
    // Two reports teach the map their pace.
    await page.waitForTimeout(2500);
    expect(await places()).toBeGreaterThanOrEqual(4);
    await page.emulateMedia({ reducedMotion: "reduce" });
    // The glide under way when the preference changed ends first.
    await page.waitForTimeout(1200);
    expect(await places()).toBeLessThanOrEqual(2);
    // The map asks when it is made: fading and zooming animations stay off.
    const fades = () => page.locator(".world-map").evaluate((map) => map.classList.contains("leaflet-fade-anim"));
    expect(await fades()).toBe(true);
    await page.reload();
    await waitForSurvivors(page);
    expect(await fades()).toBe(false);
    await page.emulateMedia({ reducedMotion: null });
  });
});

describe("layout by window width", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, publicPlayers: "exact", teamCode });
    browser = await openBrowser();
    await browser.page.goto(server.url);
    await signInTeam(browser.page);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  const parts = [
    ".server-heading",
    ".credit",
    ".connection-text",
    ".account-name",
    ".connection",
    ".legend",
    ".pill-second",
    ".explorer-toggle",
    ".explorer-close",
    ".status-middle",
  ];

  it.each([
    { width: 1600, explorer: 330, detail: 340, compass: true, hidden: [".explorer-toggle", ".explorer-close"] },
    {
      width: 1200,
      explorer: 290,
      detail: 290,
      compass: true,
      hidden: [".server-heading", ".credit", ".connection-text", ".explorer-toggle", ".explorer-close"],
    },
    {
      width: 900,
      explorer: 275,
      detail: 285,
      compass: false,
      hidden: [
        ".server-heading",
        ".credit",
        ".connection-text",
        ".account-name",
        ".connection",
        ".legend",
        ".pill-second",
        ".explorer-toggle",
        ".explorer-close",
      ],
    },
    {
      width: 640,
      explorer: 624,
      // A sheet along the bottom, from edge to edge.
      detail: 640,
      compass: false,
      hidden: [".server-heading", ".credit", ".connection-text", ".connection", ".legend", ".pill-second", ".status-middle"],
    },
  ])("at $width px", async ({ width, explorer, detail, compass, hidden }) => {
    const { page } = browser;
    await page.setViewportSize({ width, height: 800 });
    const visible = [];
    for (const part of parts) if (await page.locator(part).isVisible()) visible.push(part);
    expect(visible).toEqual(parts.filter((part) => !hidden.includes(part)));
    expect((await page.locator(".explorer").boundingBox())?.width).toBe(explorer);
    if (width === 900) expect((await page.locator(".top-bar").boundingBox())?.height).toBe(72);

    await page.getByRole("tab", { name: /^Survivors/ }).click();
    await page.locator(".survivor-row", { hasText: "Raven" }).click();
    const panel = page.locator(".detail-panel");
    await panel.waitFor();
    expect((await panel.boundingBox())?.width).toBe(detail);
    expect(await page.locator(".compass").isVisible()).toBe(compass);
    // Nothing of the panel or the map tools leaves the window.
    for (const part of [panel, page.locator(".map-tools"), page.locator(".pills")]) {
      if (!(await part.isVisible())) continue;
      const box = (await part.boundingBox())!;
      expect(box.x).toBeGreaterThanOrEqual(0);
      expect(box.x + box.width).toBeLessThanOrEqual(width);
    }
    await panel.getByRole("button", { name: "Close details" }).click();
  });

  it("makes the explorer an overlay on small screens, which the detail panel replaces", async () => {
    const { page } = browser;
    await page.setViewportSize({ width: 390, height: 844 });
    const explorer = page.locator(".explorer");
    const panel = page.locator(".detail-panel");
    // The search box sits below the brand, across the width.
    const [brand, search] = [(await page.locator(".brand").boundingBox())!, (await page.locator(".search-box").boundingBox())!];
    expect(search.y).toBeGreaterThanOrEqual(brand.y + brand.height);
    expect(search.width).toBeGreaterThan(360);

    expect(await explorer.isVisible()).toBe(true);
    await page.getByRole("button", { name: "Close explorer" }).click();
    expect(await explorer.isVisible()).toBe(false);
    await page.getByRole("button", { name: "Toggle explorer" }).click();
    expect(await explorer.isVisible()).toBe(true);

    await page.getByRole("tab", { name: /^Survivors/ }).click();
    await page.locator(".survivor-row", { hasText: "Scout" }).click();
    await panel.waitFor();
    // The panel is a sheet over the bottom of the map, whose tools stay in reach above it.
    expect([await explorer.isVisible(), await page.locator(".map-tools").isVisible()]).toEqual([false, true]);
    await panel.getByRole("button", { name: "Close details" }).click();
    expect(await explorer.isVisible()).toBe(true);

    // Back on a wide screen the explorer shows whatever the small screen left it as.
    await page.getByRole("button", { name: "Close explorer" }).click();
    await page.setViewportSize({ width: 1200, height: 800 });
    expect(await explorer.isVisible()).toBe(true);
  });
});

describe("sign-in throttle", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: true, teamCode, admin });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("shows the server's refusal after too many attempts, on either route", async () => {
    const { page } = browser;
    await page.goto(server.url);
    // Ten wrong codes use up the address's attempts for this minute.
    const statuses = await page.evaluate(async () => {
      const answers = [];
      for (let i = 0; i < 10; i++) {
        const answer = await fetch("/api/v1/auth/team", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ code: `wrong-${i}`, remember: false }),
        });
        answers.push(answer.status);
      }
      return answers;
    });
    expect(statuses).toEqual(Array(10).fill(401));

    await page.getByRole("button", { name: "Enter team code" }).click();
    const dialog = page.getByRole("dialog", { name: "Welcome back, survivor." });
    await dialog.getByLabel("Team access code").fill(teamCode);
    await dialog.getByRole("button", { name: "Open team map" }).click();
    await eventually(async () => expect(await dialog.getByRole("alert").textContent()).toBe("too many attempts; retry in one minute"));

    await dialog.getByRole("button", { name: "Admin sign in" }).click();
    await dialog.getByLabel("Username").fill(admin.username);
    await dialog.getByLabel("Password").fill(admin.password);
    await dialog.getByRole("button", { name: "Sign in as administrator" }).click();
    await eventually(async () => expect(await dialog.getByRole("alert").textContent()).toBe("too many attempts; retry in one minute"));
    expect(await page.locator(".account-button").textContent()).toBe("Enter team code");
  });
});
