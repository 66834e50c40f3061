// What every browser benchmark here starts from: the server binary (WARDMERE_SERVER, else the
// release build), handed to the end-to-end harness through the environment, and the web client
// built into web/dist for the harness to serve.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const root = path.resolve(import.meta.dirname, "..", "..");
const web = path.join(root, "web");

// The binary's path; ends the process when there is none.
export function useServerBinary(bench) {
  const server = path.resolve(process.env.WARDMERE_SERVER || path.join(root, "build", "release", "bin", "server"));
  if (!fs.existsSync(server)) {
    console.log(`${bench}: server binary not found at ${server}`);
    process.exit(1);
  }
  process.env.WARDMERE_SERVER = server;
  return server;
}

// Ends the process when the build fails.
export function buildWebClient() {
  const built = spawnSync(path.join(web, "node_modules", ".bin", "vite"), ["build", "--logLevel", "warn"], { cwd: web, stdio: "inherit" });
  if (built.status !== 0) process.exit(built.status ?? 1);
}
