#!/usr/bin/env node
// Runs the browser scenarios against the real server binary.
// Without the binary there is nothing to test yet: say so and skip (exit 0, or the code
// given with --skip-code=N).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const web = path.resolve(import.meta.dirname, "..");
const skipArgument = process.argv.find((a) => a.startsWith("--skip-code="));
const skipCode = skipArgument ? Number(skipArgument.slice("--skip-code=".length)) : 0;
const server = path.resolve(process.env.WARDMERE_SERVER || path.join(web, "..", "build", "release", "bin", "server"));

if (!fs.existsSync(server)) {
  console.log(`web e2e: SKIPPED: server binary not found at ${server} (build it, or set WARDMERE_SERVER)`);
  process.exit(skipCode);
}

/** @param {string} command @param {string[]} args */
const run = (command, args) => {
  const result = spawnSync(command, args, { cwd: web, stdio: "inherit", env: { ...process.env, WARDMERE_SERVER: server } });
  if (result.status !== 0) process.exit(result.status ?? 1);
};
/** @param {string} name */
const bin = (name) => path.join(web, "node_modules", ".bin", name);

// The scenarios serve the current build from disk.
run(bin("vite"), ["build", "--logLevel", "warn"]);
run(bin("vitest"), ["run", "--config", "vitest.e2e.config.ts", ...process.argv.slice(2).filter((a) => !a.startsWith("--skip-code="))]);
