// Builds a catalog for the browser tests with the real indexer, as an operator does.
// Builds a catalog the way an operator does: cell headers and Lua distribution files written
// into a temporary folder, then the real indexer run over them. The server loads the result.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const CELL_SIZE = 256; // build 42
const POPULATION_GRID_BYTES = 1024; // build 42

/** The indexer under test, named by WARDMERE_INDEXER. */
function indexerBinary() {
  const binary = path.resolve(process.env.WARDMERE_INDEXER || path.join(import.meta.dirname, "..", "..", "build", "release", "bin", "indexer"));
  if (!fs.existsSync(binary)) throw new Error(`indexer binary not found at ${binary} (build it, or set WARDMERE_INDEXER)`);
  return binary;
}

/**
 * @typedef {object} Room
 * @property {string} name
 * @property {number} [z] floor, 0 when absent
 * @property {number} x tiles from the building's corner
 * @property {number} y
 * @property {number} w
 * @property {number} h
 */

/**
 * @typedef {object} Building
 * @property {number} x world tiles of its corner; all its rooms stay in the corner's cell
 * @property {number} y
 * @property {Room[]} rooms
 */

/** Little-endian 32-bit integers and line-fed texts, in order. */
class Bytes {
  /** @type {Buffer[]} */
  parts = [];
  /** @param {number} value */
  int(value) {
    const part = Buffer.alloc(4);
    part.writeInt32LE(value);
    this.parts.push(part);
    return this;
  }
  /** @param {string} text */
  line(text) {
    this.parts.push(Buffer.from(`${text}\n`, "utf8"));
    return this;
  }
  /** @param {number} count */
  zeros(count) {
    this.parts.push(Buffer.alloc(count));
    return this;
  }
  buffer() {
    return Buffer.concat(this.parts);
  }
}

/**
 * One build 42 cell header holding these buildings.
 * @param {number} cellX
 * @param {number} cellY
 * @param {Building[]} buildings
 */
function cellHeader(cellX, cellY, buildings) {
  const out = new Bytes();
  out.parts.push(Buffer.from("LOTH"));
  out.int(1).int(0); // version 1, no strings
  out.int(0).int(0).int(0).int(0); // unused
  /** @type {number[][]} */
  const references = [];
  /** @type {Bytes[]} */
  const rooms = [];
  for (const building of buildings) {
    const list = [];
    for (const room of building.rooms) {
      const x = building.x - cellX * CELL_SIZE + room.x;
      const y = building.y - cellY * CELL_SIZE + room.y;
      if (x < 0 || y < 0 || x + room.w > CELL_SIZE || y + room.h > CELL_SIZE) {
        throw new Error(`room ${room.name} of the building at ${building.x}, ${building.y} leaves its cell`);
      }
      list.push(rooms.length);
      rooms.push(new Bytes().line(room.name).int(room.z ?? 0).int(1).int(x).int(y).int(room.w).int(room.h).int(0));
    }
    references.push(list);
  }
  out.int(rooms.length);
  out.parts.push(...rooms.map((room) => room.buffer()));
  out.int(references.length);
  for (const list of references) {
    out.int(list.length);
    for (const index of list) out.int(index);
  }
  return out.zeros(POPULATION_GRID_BYTES).buffer();
}

/**
 * Runs the real indexer over headers of these buildings and the given distribution files, and
 * gives the catalog it wrote.
 * @param {{ buildings: Building[]; lua: Record<string, string>; source?: string }} world
 *   lua: file name → content, written into the folder given to -loot
 * @returns {Promise<Record<string, any>>}
 */
export async function indexedCatalog({ buildings, lua, source = "e2e" }) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "wardmere-index-"));
  try {
    const maps = path.join(folder, "maps");
    const distributions = path.join(folder, "lua");
    fs.mkdirSync(maps);
    fs.mkdirSync(distributions);
    /** @type {Map<string, { cellX: number; cellY: number; buildings: Building[] }>} */
    const cells = new Map();
    for (const building of buildings) {
      const cellX = Math.floor(building.x / CELL_SIZE);
      const cellY = Math.floor(building.y / CELL_SIZE);
      const key = `${cellX}_${cellY}`;
      if (!cells.has(key)) cells.set(key, { cellX, cellY, buildings: [] });
      cells.get(key)?.buildings.push(building);
    }
    for (const [key, cell] of cells) fs.writeFileSync(path.join(maps, `${key}.lotheader`), cellHeader(cell.cellX, cell.cellY, cell.buildings));
    for (const [name, content] of Object.entries(lua)) fs.writeFileSync(path.join(distributions, name), content);

    const output = path.join(folder, "catalog.json");
    const run = spawnSync(indexerBinary(), ["-input", maps, "-source", source, "-loot", distributions, "-output", output], {
      encoding: "utf8",
      timeout: 60_000,
    });
    if (run.status !== 0) throw new Error(`indexer failed (${run.status}): ${run.stdout}${run.stderr}`);
    const catalog = JSON.parse(fs.readFileSync(output, "utf8"));
    if (catalog.metadata?.warnings?.length) throw new Error(`indexer warnings: ${catalog.metadata.warnings.join("; ")}`);
    return catalog;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}
