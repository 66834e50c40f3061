// The team account's name and what the account button shows for a signed-in user.
import { initials } from "./format";
import type { User } from "./types";

/** The user name of the one shared account that the team code signs in to. */
export const TEAM_USERNAME = "__team_access";

export function isTeamAccount(user: Pick<User, "username"> | null): boolean {
  return user?.username === TEAM_USERNAME;
}

/** What the account button shows for a signed-in user: the avatar letters and the name. */
export function accountBadge(user: Pick<User, "username">): { avatar: string; name: string } {
  if (isTeamAccount(user)) return { avatar: "TM", name: "Team access" };
  return { avatar: initials(user.username), name: user.username };
}
