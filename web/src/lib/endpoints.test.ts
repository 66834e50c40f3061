// Tests of the path, body and method of each server call.
import { describe, expect, it } from "vitest";
import type { ApiRequest } from "./api";
import {
  addMarker,
  fetchBootstrap,
  fetchPlayerHistory,
  fetchWorldList,
  removeMarker,
  signInAsAdmin,
  signInWithCode,
  signOut,
} from "./endpoints";

const marker = { title: "Cache", description: "", x: 1, y: 2, z: 0, type: "loot", visibility: "team" };

describe("endpoints", () => {
  it.each([
    { name: "bootstrap", call: (r: ApiRequest) => fetchBootstrap(r), want: ["/bootstrap?compactLoot=1", undefined, undefined] },
    { name: "a world list", call: (r: ApiRequest) => fetchWorldList(r, "safehouses"), want: ["/safehouses", undefined, undefined] },
    { name: "a history, its id escaped", call: (r: ApiRequest) => fetchPlayerHistory(r, "a/b c"), want: ["/players/a%2Fb%20c/history", undefined, undefined] },
    { name: "a team sign-in", call: (r: ApiRequest) => signInWithCode(r, "k3y", true), want: ["/auth/team", { code: "k3y", remember: true }, undefined] },
    { name: "an admin sign-in", call: (r: ApiRequest) => signInAsAdmin(r, "root", "pw"), want: ["/auth/login", { username: "root", password: "pw" }, undefined] },
    { name: "a sign-out, posted", call: (r: ApiRequest) => signOut(r), want: ["/auth/logout", {}, undefined] },
    { name: "a new marker", call: (r: ApiRequest) => addMarker(r, marker), want: ["/markers", marker, undefined] },
    { name: "a deletion, its id escaped", call: (r: ApiRequest) => removeMarker(r, "m?1"), want: ["/markers/m%3F1", undefined, "DELETE"] },
  ])("asks for $name", async ({ call, want }) => {
    const asked: unknown[][] = [];
    const request: ApiRequest = async (path, body, method) => {
      asked.push([path, body, method]);
      return null;
    };
    await call(request);
    expect(asked).toEqual([want]);
  });
});
