// Every call to the server goes through apiRequest: same-origin credentials, JSON in and out, and one error text per failed answer.
import { API_ROOT } from "./endpoints";

export type ApiRequest = (path: string, body?: unknown, method?: string) => Promise<unknown>;

export const apiRequest: ApiRequest = async (path, body, method) => {
  const response = await apiResponse(path, body, method);
  if (response.status === 204) return undefined;
  return response.json();
};

/** The answer of a successful call, its body not yet read; fails as `apiRequest` does. */
export async function apiResponse(path: string, body?: unknown, method?: string): Promise<Response> {
  const init: RequestInit = {
    method: method ?? (body === undefined ? "GET" : "POST"),
    credentials: "same-origin",
  };
  if (body !== undefined) {
    init.headers = { "Content-Type": "application/json" };
    init.body = JSON.stringify(body);
  }
  const response = await fetch(`${API_ROOT}${path}`, init);
  if (response.status < 200 || response.status > 299) {
    throw new Error(await failureMessage(response));
  }
  return response;
}

async function failureMessage(response: Response): Promise<string> {
  let message = `Request failed (${response.status})`;
  try {
    const payload: unknown = await response.json();
    if (payload !== null && typeof payload === "object") {
      const { error, message: alternative } = payload as Record<string, unknown>;
      if (typeof error === "string" && error !== "") message = error;
      else if (typeof alternative === "string" && alternative !== "") message = alternative;
    }
  } catch {
    // A body that is not JSON keeps the status text.
  }
  return message;
}
