// Small pieces the browser scenarios share: catalog POIs and the two ways of signing in.
import type { Page } from "playwright-core";
import { expect } from "vitest";
import { eventually } from "./wait";

/** A catalog POI of one kitchen, 10 squares across. */
export function poi(id: string, name: string, category: string, x: number, y: number, z: number) {
  return { id, name, category, subtype: name, x, y, z, source: "e2e", rooms: ["kitchen"], bounds: [x - 5, y - 5, x + 5, y + 5] };
}

const signInDialog = (page: Page) => page.getByRole("dialog", { name: "Welcome back, survivor." });

export async function signInWithTeamCode(page: Page, code: string) {
  await page.getByRole("button", { name: "Enter team code" }).click();
  await signInDialog(page).getByLabel("Team access code").fill(code);
  await signInDialog(page).getByRole("button", { name: "Open team map" }).click();
  await eventually(async () => expect(await page.locator(".account-button").textContent()).toBe("TMTeam access"));
}

export async function signInAsAdministrator(page: Page, account: { username: string; password: string }) {
  await page.getByRole("button", { name: "Enter team code" }).click();
  const dialog = signInDialog(page);
  await dialog.getByRole("button", { name: "Admin sign in" }).click();
  await dialog.getByLabel("Username").fill(account.username);
  await dialog.getByLabel("Password").fill(account.password);
  await dialog.getByRole("button", { name: "Sign in as administrator" }).click();
  await eventually(async () => expect(await signInDialog(page).count()).toBe(0));
}
