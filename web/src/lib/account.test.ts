// Tests of what the account button shows.
import { describe, expect, it } from "vitest";
import { accountBadge, isTeamAccount } from "./account";

describe("accountBadge", () => {
  it.each([
    { username: "__team_access", want: { avatar: "TM", name: "Team access" } },
    { username: "warden", want: { avatar: "wa", name: "warden" } },
    { username: "J", want: { avatar: "J", name: "J" } },
    { username: "😀🎉x", want: { avatar: "😀🎉", name: "😀🎉x" } },
    // Only the exact shared account name counts as the team.
    { username: "__team_access2", want: { avatar: "__", name: "__team_access2" } },
  ])("$username", ({ username, want }) => {
    expect(accountBadge({ username })).toEqual(want);
    expect(isTeamAccount({ username })).toBe(want.avatar === "TM");
  });

  it("takes nobody signed in for no team", () => {
    expect(isTeamAccount(null)).toBe(false);
  });
});
