// The browser tests' harness: the real server on loopback, its snapshots and Debian's Chromium.
// Starts the real server binary on free loopback ports with a throw-away database, feeds it
// snapshots through the ingest endpoint, and drives Debian's Chromium against it.
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

/** The server program under test, named by the runner in WARDMERE_SERVER. */
function serverBinary() {
  const binary = process.env.WARDMERE_SERVER;
  if (!binary) throw new Error("WARDMERE_SERVER names no server binary");
  return binary;
}
const webRoot = path.resolve(import.meta.dirname, "..");

/** @returns {Promise<number>} */
async function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = /** @type {net.AddressInfo} */ (probe.address());
      probe.close(() => resolve(port));
    });
  });
}

/**
 * @typedef {object} ServerOptions
 * @property {boolean} demo
 * @property {"hidden" | "fuzzy" | "exact"} [publicPlayers]
 * @property {boolean} [playerSeeAll]
 * @property {unknown} [catalog] catalog file content; none means no catalog file
 * @property {string} [teamCode] shared team code, set up before serving
 * @property {Record<string, unknown>} [map] members of the map section, by their YAML names
 * @property {{ username: string; password: string }} [admin] administrator ensured at start
 * @property {number} [sampleSeconds] least interval between two position samples
 * @property {(directory: string) => void} [setup] lays files into the server's working directory before it starts
 * @property {string} [staticDir] web client folder to serve instead of this tree's web/dist
 */

/**
 * @typedef {object} SnapshotPlayer
 * @property {string} id
 * @property {string} username
 * @property {number} x
 * @property {number} y
 * @property {number} z
 * @property {boolean} [alive]
 * @property {number} [health]
 * @property {boolean} [vehicle]
 * @property {string} [faction]
 */

export class TestServer {
  key = "e2e-ingest-key-0123456789abcdefghijklmnop";
  /** @type {import("node:child_process").ChildProcess | null} */
  child = null;
  log = "";

  /**
   * @param {string} directory
   * @param {string} configPath
   * @param {number} httpPort
   * @param {number} ingestPort
   */
  constructor(directory, configPath, httpPort, ingestPort) {
    this.directory = directory;
    this.configPath = configPath;
    this.httpPort = httpPort;
    this.ingestPort = ingestPort;
    this.url = `http://127.0.0.1:${httpPort}`;
  }

  /**
   * @param {ServerOptions} options
   * @returns {Promise<TestServer>}
   */
  static async create(options) {
    const directory = fs.mkdtempSync(path.join(os.tmpdir(), "wardmere-e2e-"));
    const [httpPort, ingestPort] = [await freePort(), await freePort()];
    const catalogPath = path.join(directory, "catalog.json");
    if (options.catalog !== undefined) fs.writeFileSync(catalogPath, JSON.stringify(options.catalog));
    const configPath = path.join(directory, "config.yaml");
    const server = new TestServer(directory, configPath, httpPort, ingestPort);
    // Every value is JSON (scalars, flow lists), which YAML reads as is.
    const yaml = [
      `demo: ${options.demo}`,
      `catalog: ${JSON.stringify(catalogPath)}`,
      "server:",
      `  name: "E2E World"`,
      "  build: 42",
      "http:",
      `  listen: "127.0.0.1:${httpPort}"`,
      `  origin: "${server.url}"`,
      // The current build from disk, unless the files embedded in the binary are under test.
      process.env.WARDMERE_E2E_EMBEDDED === "1" ? "" : `  static: ${JSON.stringify(options.staticDir ?? path.join(webRoot, "dist"))}`,
      "ingest:",
      `  listen: "127.0.0.1:${ingestPort}"`,
      `  key: "${server.key}"`,
      "database:",
      `  path: ${JSON.stringify(path.join(directory, "wardmere.db"))}`,
      options.sampleSeconds === undefined ? "" : `  sample_seconds: ${options.sampleSeconds}`,
      ...(options.admin === undefined
        ? []
        : ["admin:", `  username: ${JSON.stringify(options.admin.username)}`, `  password: ${JSON.stringify(options.admin.password)}`]),
      ...(options.map === undefined ? [] : ["map:", ...Object.entries(options.map).map(([k, v]) => `  ${k}: ${JSON.stringify(v)}`)]),
      "privacy:",
      `  public_players: "${options.publicPlayers ?? "hidden"}"`,
      `  player_see_all: ${options.playerSeeAll ?? false}`,
      "",
    ]
      .filter((line, i, lines) => line !== "" || i === lines.length - 1)
      .join("\n");
    fs.writeFileSync(configPath, yaml);
    try {
      options.setup?.(directory);
      if (options.teamCode !== undefined) {
        const result = spawnSync(serverBinary(), ["-config", configPath, "-ensure-team-access"], {
          cwd: directory,
          env: { PATH: process.env.PATH, PZ_USER_PASSWORD: options.teamCode },
          encoding: "utf8",
          timeout: 30_000,
        });
        if (result.status !== 0) throw new Error(`team access setup failed (${result.status}): ${result.stdout}${result.stderr}`);
      }
      await server.start();
    } catch (failure) {
      await server.dispose();
      throw failure;
    }
    return server;
  }

  async start() {
    this.log = "";
    const child = spawn(serverBinary(), ["-config", this.configPath], {
      cwd: this.directory,
      env: { PATH: process.env.PATH },
      stdio: ["ignore", "pipe", "pipe"],
    });
    child.stdout.on("data", (chunk) => (this.log += chunk));
    child.stderr.on("data", (chunk) => (this.log += chunk));
    this.child = child;
    const deadline = Date.now() + 20_000;
    while (Date.now() < deadline) {
      if (child.exitCode !== null) throw new Error(`server exited with ${child.exitCode}:\n${this.log}`);
      try {
        const answer = await fetch(`${this.url}/healthz`);
        if (answer.ok) return;
      } catch {
        // Not listening yet.
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`server did not answer /healthz within 20 s:\n${this.log}`);
  }

  async stop() {
    const child = this.child;
    this.child = null;
    if (child === null || child.exitCode !== null) return;
    const exited = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), 10_000);
    await exited;
    clearTimeout(timer);
  }

  async dispose() {
    await this.stop();
    fs.rmSync(this.directory, { recursive: true, force: true });
  }

  output() {
    return this.log;
  }

  /**
   * Posts one live snapshot to the ingest endpoint and expects it to be applied.
   * @param {SnapshotPlayer[]} players
   * @param {Record<string, unknown>} [extra]
   */
  async ingest(players, extra = {}) {
    const body = JSON.stringify({
      players: players.map((p) => ({ alive: true, vehicle: false, ...p })),
      ...extra,
    });
    const answer = await fetch(`http://127.0.0.1:${this.ingestPort}/internal/pz/state`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-PZ-Server-Key": this.key },
      body,
    });
    if (answer.status !== 200) throw new Error(`ingest answered ${answer.status}: ${await answer.text()}`);
  }
}

/**
 * @typedef {object} Browser
 * @property {import("playwright-core").BrowserContext} context
 * @property {import("playwright-core").Page} page
 * @property {() => Promise<void>} close
 */

/**
 * Headless Chromium with a fresh profile and no traffic of its own.
 * @param {{ width: number; height: number }} [viewport]
 * @returns {Promise<Browser>}
 */
export async function openBrowser(viewport = { width: 1400, height: 900 }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "wardmere-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.WARDMERE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    viewport,
    locale: "en-US",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The survivors the map's canvas shows: name (as drawn, " ≈" included), vehicle mark and centre
 * in page pixels, as the canvas itself reports what it drew last.
 * @param {import("playwright-core").Page} page
 * @returns {Promise<{ name: string; vehicle: boolean; x: number; y: number }[]>}
 */
export async function drawnSurvivors(page) {
  return page.evaluate(() => {
    const canvas = /** @type {{ survivors?: () => { name: string; vehicle: boolean; x: number; y: number }[] } | null} */ (
      document.querySelector(".survivor-layer")
    );
    return canvas?.survivors?.() ?? [];
  });
}

/**
 * Waits until the map shows at least one survivor.
 * @param {import("playwright-core").Page} page
 */
export async function waitForSurvivors(page, timeout = 30_000) {
  await page.waitForFunction(
    () => {
      const canvas = /** @type {{ survivors?: () => unknown[] } | null} */ (document.querySelector(".survivor-layer"));
      return (canvas?.survivors?.().length ?? 0) > 0;
    },
    undefined,
    { timeout },
  );
}

/**
 * The screen positions of the survivors on the map, by name.
 * @param {import("playwright-core").Page} page
 * @returns {Promise<Map<string, { x: number; y: number }>>}
 */
export async function playerPositions(page) {
  return new Map((await drawnSurvivors(page)).map((survivor) => [survivor.name, { x: survivor.x, y: survivor.y }]));
}
