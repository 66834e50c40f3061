// Collects a browser page's console errors, script errors and failed requests for the browser tests.
import type { Page } from "playwright-core";

/** Console errors and warnings, script errors, and requests that failed or were refused. */
export function watchProblems(page: Page): { problems: string[]; paths: string[] } {
  const problems: string[] = [];
  const paths: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`script error: ${error.message}`));
  page.on("request", (request) => paths.push(new URL(request.url()).pathname));
  page.on("requestfailed", (request) => problems.push(`failed: ${request.url()} ${request.failure()?.errorText ?? ""}`));
  page.on("response", (response) => {
    if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
  });
  return { problems, paths };
}
