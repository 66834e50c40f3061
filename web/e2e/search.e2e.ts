// Browser test: location search, the explore list and likely loot.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { TestServer, openBrowser, type Browser } from "./harness.mjs";
import { indexedCatalog } from "./indexedCatalog.mjs";
import { eventually } from "./wait";

// A few buildings around Rosewood (8150, 11650) and one hardware store in West Point.
const distributions = `
local distributionTable = {
    toolstore = { shelves = { procedural = true, procList = { { name = "ToolStoreTools" } } } },
    toolstorestorage = { crate = { procedural = true, procList = { { name = "ToolStoreMaterials" } } } },
    firestation = { locker = { procedural = true, procList = { { name = "FireStationLocker" } } } },
    gardenstore = { shelves = { procedural = true, procList = { { name = "GardenTools" } } } },
    bedroom = { wardrobe = { procedural = true, procList = { { name = "WardrobeGeneric" } } } },
}
table.insert(Distributions, distributionTable)
`;
const procedural = `
ProceduralDistributions = {}
ProceduralDistributions.list = {
    ToolStoreTools = { rolls = 4, items = { "Base.Hammer", 8, "Base.Screwdriver", 8, "Base.Saw", 5, "Base.Axe", 2, "Base.Crowbar", 3 } },
    ToolStoreMaterials = { rolls = 4, items = { "Base.NailsBox", 10, "Base.Plank", 8, "Base.DuctTape", 6 } },
    FireStationLocker = { rolls = 4, items = { "Base.Axe", 10, "Base.Hat_Fireman", 6, "Base.Extinguisher", 4, "Base.FirstAidKit", 4,
        "Base.Bandage", 5, "Base.Hammer", 3, "Base.Wrench", 3, "Base.Screwdriver", 3, "Base.Crowbar", 2, "Base.Saw", 2,
        "Base.Sledgehammer", 1, "Base.PipeWrench", 2 } },
    GardenTools = { rolls = 3, items = { "Base.HandAxe", 4, "Base.Shovel", 5, "Base.TomatoSeedsPacket", 6 } },
    WardrobeGeneric = { rolls = 2, items = { "Base.Tshirt_DefaultTEXTURE", 10, "Base.Trousers", 8 } },
}
`;
const hardwareRooms = [
  { name: "toolstore", x: 0, y: 0, w: 10, h: 8 },
  { name: "toolstorestorage", x: 10, y: 0, w: 4, h: 8 },
];
const town = {
  buildings: [
    { x: 8000, y: 11560, rooms: hardwareRooms },
    { x: 8100, y: 11600, rooms: [{ name: "firestation", x: 0, y: 0, w: 12, h: 10 }] },
    { x: 8040, y: 11700, rooms: hardwareRooms },
    { x: 8150, y: 11720, rooms: [{ name: "gardenstore", x: 0, y: 0, w: 12, h: 8 }] },
    { x: 7960, y: 11640, rooms: [{ name: "bedroom", x: 0, y: 0, w: 5, h: 5 }] },
    { x: 11600, y: 6800, rooms: hardwareRooms },
  ],
  lua: { "Distributions.lua": distributions, "ProceduralDistributions.lua": procedural },
};

const searchBox = (page: Page) => page.getByRole("searchbox", { name: "Search map" });
const list = (page: Page) => page.getByRole("region", { name: "Search results" });

/** Name and detail line of each location the search list shows. */
async function listedLocations(page: Page): Promise<[string, string][]> {
  return list(page)
    .locator(".location-row")
    .evaluateAll((rows) => rows.map((row) => [row.querySelector(".location-name")?.textContent ?? "", row.querySelector(".location-detail")?.textContent ?? ""]));
}

describe("search, explore list and likely loot", () => {
  let server: TestServer;
  let browser: Browser;

  beforeAll(async () => {
    server = await TestServer.create({ demo: false, catalog: await indexedCatalog(town) });
    browser = await openBrowser();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.dispose();
  });

  it("lists the buildings near the named town that likely hold the item, best matches first", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await searchBox(page).fill("axe near rosewood");
    await eventually(async () => expect(await list(page).locator(".search-caption").innerText()).toContain("Showing 4 of 4 locations"));
    const caption = await list(page).locator(".search-caption").innerText();
    expect(caption.split(/\n+/)).toEqual(["LIKELY LOCATIONS · Best estimated item matches first", "Showing 4 of 4 locations", "Near Rosewood · approximate town area"]);

    const rows = await listedLocations(page);
    // The fire station holds the axe most likely; the two hardware stores share one room set and
    // so one estimate (by id between them); a hand axe only contains the word, so it comes last
    // whatever its estimate. West Point's hardware store is too far away.
    expect(rows.map(([name]) => name)).toEqual(["Fire Station", "Hardware Store", "Hardware Store", "Farm / Garden Supply"]);
    const details = rows.map(([, detail]) => detail);
    expect(details[0]).toMatch(/^Axe · [\d,]+ tiles away · Near Rosewood · Ground floor · Table estimate: High$/);
    expect(details[1]).toMatch(/^Axe · .* · Table estimate: Low$/);
    expect(details[2]).toMatch(/^Axe · .* · Table estimate: Low$/);
    expect(details[3]).toMatch(/^Hand Axe · .* · Table estimate: High$/);
    expect(await list(page).locator(".search-foot").innerText()).toBe(
      "Select a result to show its floor and location. Table estimates are relative, not spawn percentages or live stock.",
    );

    // The Explore tab shows the same order under its own heading.
    const explore = page.getByRole("region", { name: "Explorer content" });
    expect(await explore.locator(".location-row .location-name").allInnerTexts()).toEqual(rows.map(([name]) => name));
    expect(await explore.locator(".section-line").filter({ has: page.locator("h3") }).innerText()).toMatch(/^LIKELY ITEM LOCATIONS\s+4 locations$/);

    await searchBox(page).fill("zzz near rosewood");
    await eventually(async () => expect(await list(page).locator(".search-status").innerText()).toBe("No matching locations or survivors."));
    expect(await explore.locator(".search-status").innerText()).toBe("No indexed places match this search.");
  });

  it("opens a chosen result with its likely loot grouped, useful supplies first", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await searchBox(page).fill("axe near rosewood");
    await list(page).locator(".location-row").first().waitFor();
    await list(page).locator(".location-row").first().click();
    await expect(list(page).count()).resolves.toBe(0);

    const panel = page.locator(".detail-panel");
    await panel.waitFor();
    expect(await panel.locator(".detail-title").innerText()).toBe("Fire Station");
    const loot = panel.locator(".loot-section");
    const views = loot.getByRole("group", { name: "Loot view" }).getByRole("button");
    expect(await views.allInnerTexts()).toEqual(["Useful here 10", "All supplies 12"]);
    expect(await views.first().getAttribute("aria-pressed")).toBe("true");

    const groups = () =>
      loot.locator(".loot-group").evaluateAll((nodes) =>
        nodes.map((group) => ({
          title: group.querySelector(".loot-group-title")?.textContent,
          count: group.querySelector(".count")?.textContent,
          chips: [...group.querySelectorAll(".loot-chip")].map((chip) => chip.textContent),
        })),
      );
    // A fire station is for tools first, then medical supplies, then protective clothing.
    expect(await groups()).toEqual([
      { title: "Tools", count: "7 item types", chips: ["Axe", "Hammer", "Screwdriver", "Wrench", "Pipe Wrench", "Saw"] },
      { title: "Medical", count: "2 item types", chips: ["Bandage", "First Aid Kit"] },
      { title: "Clothing & protection", count: "1 item type", chips: ["Hat Fireman"] },
    ]);
    expect(await loot.getByRole("button", { name: "Axe", exact: true }).getAttribute("title")).toBe("Find likely locations for Axe");

    await loot.getByRole("button", { name: "Show more tools" }).click();
    expect((await groups())[0].chips).toEqual(["Axe", "Hammer", "Screwdriver", "Wrench", "Pipe Wrench", "Saw", "Sledgehammer"]);
    expect(await loot.getByRole("button", { name: "Show more tools" }).count()).toBe(0);

    // The everyday rest, low-interest categories last.
    await loot.getByRole("button", { name: "View 2 other supply types, including everyday items" }).click();
    expect(await views.last().getAttribute("aria-pressed")).toBe("true");
    expect((await groups()).map((g) => g.title)).toEqual(["Tools", "Medical", "Clothing & protection", "Melee weapons", "Unclassified"]);

    // Looking for one item searches every group of the building.
    await views.first().click();
    await loot.getByRole("searchbox", { name: "Find an item in this building…" }).fill("hat");
    expect(await loot.innerText()).toContain("Searching all supplies in this building.");
    expect(await groups()).toEqual([{ title: "Clothing & protection", count: "1 item type", chips: ["Hat Fireman"] }]);
    await loot.getByRole("searchbox", { name: "Find an item in this building…" }).fill("rope");
    expect(await loot.innerText()).toContain("No indexed items match this search.");
    expect(await loot.locator(".loot-source").innerText()).toBe("e2e · 1 indexed rooms");

    // A chip looks for other places with that item.
    await loot.getByRole("searchbox", { name: "Find an item in this building…" }).fill("");
    await loot.getByRole("button", { name: "Hammer", exact: true }).click();
    expect(await searchBox(page).inputValue()).toBe("Hammer");
    expect(await searchBox(page).evaluate((box) => box === document.activeElement)).toBe(true);
    expect(await panel.count()).toBe(0);
    expect(await page.getByRole("tab", { name: "Explore" }).getAttribute("aria-selected")).toBe("true");
    await eventually(async () => expect(await list(page).locator(".search-caption").innerText()).toContain("Showing 4 of 4 locations"));
  });

  it("goes to typed coordinates and their floor", async () => {
    const { page } = browser;
    await page.goto(server.url);
    await searchBox(page).fill("10500, 9800 / 1");
    const entry = list(page).getByRole("button", { name: /Go to coordinates/ });
    expect(await entry.innerText()).toBe("Go to coordinates\n10500, 9800 / 1");
    await entry.click();
    await eventually(async () => expect(await page.locator(".floor-value").textContent()).toBe("Floor 1"));
    expect(await list(page).count()).toBe(0);

    await searchBox(page).fill("10500,abc");
    await list(page).waitFor();
    expect(await list(page).getByRole("button", { name: /Go to coordinates/ }).count()).toBe(0);
  });

  it("shows only the last text's results when typing fast", async () => {
    const { page } = browser;
    await page.goto(server.url);
    // Every detail line the list ever shows, so that a flash of an earlier text's results counts.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { seenDetails: string[] }).seenDetails = seen;
      new MutationObserver(() => {
        for (const line of document.querySelectorAll(".search-list .location-detail")) seen.push(line.textContent ?? "");
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    const box = searchBox(page);
    await box.click();
    await box.pressSequentially("saw", { delay: 15 });
    await box.press("Control+A");
    await box.pressSequentially("hammer near west", { delay: 15 });
    await eventually(async () => expect(await listedLocations(page)).toHaveLength(1));
    const [[name, detail]] = await listedLocations(page);
    expect(name).toBe("Hardware Store");
    expect(detail).toMatch(/^Hammer · .* · Near West Point · Ground floor · Table estimate: High$/);
    const seen = await page.evaluate(() => (window as unknown as { seenDetails: string[] }).seenDetails);
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.filter((line) => !line.startsWith("Hammer · "))).toEqual([]);
  });
});
