// Choices and texts of the marker dialog, which depend on who is signed in.
import { isTeamAccount } from "./account";
import { floorName } from "./places";
import type { User } from "./types";

/** Marker types; the label itself is the value sent. */
export const MARKER_TYPES: readonly string[] = ["Base", "Loot", "Danger", "Vehicle", "Meeting Point", "Cleared", "Needs Looting", "Custom"];

/** The visibility choices this user may pick, the first one preselected. */
export function visibilityChoices(user: Pick<User, "username" | "role" | "faction">): { value: string; label: string }[] {
  const choices = [{ value: "private", label: isTeamAccount(user) ? "Team account only" : "Private" }];
  if (user.faction) choices.push({ value: "faction", label: "Faction" });
  choices.push({ value: "public", label: "Public" });
  if (user.role === "admin") choices.push({ value: "admin-only", label: "Admin only" });
  return choices;
}

export function markerNote(user: Pick<User, "username">, floor: number): string {
  return isTeamAccount(user)
    ? `${floorName(floor)} · Team account markers are shared with everyone using the code; public markers are visible without signing in.`
    : `${floorName(floor)} · visibility is enforced by the server`;
}
