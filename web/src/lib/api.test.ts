// Tests of the server calls' method, body, credentials and error texts.
import { afterEach, describe, expect, it, vi } from "vitest";
import { apiRequest } from "./api";

function answer(status: number, body: string | null, contentType = "application/json") {
  return new Response(body, { status, headers: body === null ? {} : { "Content-Type": contentType } });
}

afterEach(() => vi.unstubAllGlobals());

describe("apiRequest", () => {
  it.each([
    { name: "GET without body", body: undefined, method: undefined, want: "GET" },
    { name: "POST when a body is given", body: { code: "x" }, method: undefined, want: "POST" },
    { name: "explicit method wins", body: undefined, method: "DELETE", want: "DELETE" },
  ])("sends $name", async ({ body, method, want }) => {
    const fetchMock = vi.fn(async () => answer(200, '{"ok":true}'));
    vi.stubGlobal("fetch", fetchMock);
    await expect(apiRequest("/auth/team", body, method)).resolves.toEqual({ ok: true });
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("/api/v1/auth/team");
    expect(init.method).toBe(want);
    expect(init.credentials).toBe("same-origin");
    if (body === undefined) {
      expect(init.body).toBeUndefined();
      expect(init.headers).toBeUndefined();
    } else {
      expect(init.body).toBe(JSON.stringify(body));
      expect(init.headers).toEqual({ "Content-Type": "application/json" });
    }
  });

  it("gives nothing for 204", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => answer(204, null)));
    await expect(apiRequest("/markers/abc", undefined, "DELETE")).resolves.toBeUndefined();
  });

  it.each([
    { status: 429, body: '{"error":"too many attempts; retry in one minute"}', want: "too many attempts; retry in one minute" },
    { status: 400, body: '{"message":"bad thing"}', want: "bad thing" },
    { status: 401, body: '{"error":"","message":"fallback"}', want: "fallback" },
    { status: 500, body: '{"error":42}', want: "Request failed (500)" },
    { status: 404, body: "404 page not found", want: "Request failed (404)" },
    { status: 503, body: null, want: "Request failed (503)" },
    { status: 302, body: "{}", want: "Request failed (302)" },
  ])("fails a $status answer with '$want'", async ({ status, body, want }) => {
    vi.stubGlobal("fetch", vi.fn(async () => answer(status, body)));
    await expect(apiRequest("/bootstrap")).rejects.toThrow(new Error(want));
  });
});
