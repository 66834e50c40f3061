// The server binary and the built web client that every browser benchmark starts from.
// What every browser benchmark here starts from: the server binary (WARDMERE_SERVER, else the
// release build), handed to the end-to-end harness through the environment, and the web client
// built into web/dist for the harness to serve.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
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

/**
 * The web client of a git revision, built in a scratch folder with this tree's modules, for a
 * benchmark that compares it with this tree's. Gives the folder to remove afterwards and the
 * built client's folder to serve; ends the process when the build fails.
 */
export function buildRevision(revision) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "wardmere-revision-"));
  const archive = spawnSync("sh", ["-c", `git -C ${JSON.stringify(root)} archive ${revision} web | tar -x -C ${JSON.stringify(folder)}`], { stdio: "inherit" });
  if (archive.status !== 0) process.exit(1);
  fs.symlinkSync(path.join(web, "node_modules"), path.join(folder, "web", "node_modules"));
  const built = spawnSync(path.join(web, "node_modules", ".bin", "vite"), ["build", "--logLevel", "warn"], { cwd: path.join(folder, "web"), stdio: "inherit" });
  if (built.status !== 0) process.exit(built.status ?? 1);
  return { folder, dist: path.join(folder, "web", "dist") };
}

/** Where this branch left main: the "before" of a comparison unless one is named. */
export function branchPoint() {
  return spawnSync("git", ["-C", root, "merge-base", "HEAD", "main"], { encoding: "utf8" }).stdout.trim();
}
